{
	addfragment:
	{
		type: generator
		folder: lighting
		name: Colour
		desc: a constant colour
		addarg:
		{
			setname: RED
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: GREEN
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: BLUE
			settype: float
			setdata: 1.000000
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Colour
		nodetype: 6
		addout:
		{
			icon: 1
			text: colour
		}
	}
}

void generator_color(
	out float4 kColor : #
	)
{
	kColor = float4(RED, GREEN, BLUE, 1);
}
