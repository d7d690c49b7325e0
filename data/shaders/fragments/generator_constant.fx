{
	addfragment:
	{
		type: generator
		folder: Constants
		name: Constant
		desc: a constant colour with alpha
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
		addarg:
		{
			setname: a
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Constant
		nodetype: 6
		addout:
		{
			icon: 1
			text: value
		}
	}
}

void generator_constant(
	out float4 kValue : #
	)
{
	kValue = float4(r, g, b, a);
}
