{
	addfragment:
	{
		type: generator
		folder: Constants
		name: Constant 1
		desc: one value on every channel
		addarg:
		{
			setname: c
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Constant 1
		nodetype: 6
		addout:
		{
			icon: 1
			text: value
		}
	}
}

void generator_constant1(
	out float4 kValue : #
	)
{
	kValue = float4(c, c, c, 1);
}
