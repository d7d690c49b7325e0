{
	addfragment:
	{
		type: generator
		folder: Constants
		name: Constant 2
		desc: two values: red and green
		addarg:
		{
			setname: r
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: g
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Constant 2
		nodetype: 6
		addout:
		{
			icon: 1
			text: value
		}
	}
}

void generator_constant2(
	out float4 kValue : #
	)
{
	kValue = float4(r, g, 0, 1);
}
