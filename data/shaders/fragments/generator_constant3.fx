{
	addfragment:
	{
		type: generator
		folder: Constants
		name: Constant 3
		desc: three values: red, green and blue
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
		addarg:
		{
			setname: b
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Constant 3
		nodetype: 6
		addout:
		{
			icon: 1
			text: value
		}
	}
}

void generator_constant3(
	out float4 kValue : #
	)
{
	kValue = float4(r, g, b, 1);
}
