{
	addfragment:
	{
		type: vmodifier
		folder: lighting
		name: Wave
		desc: moves the position along y over time
		addarg:
		{
			setname: AMPLITUDE
			settype: float
			setdata: 0.000000
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Wave
		nodetype: 2
		addout:
		{
			icon: 1
			text: position
		}
	}
}

void vmod_wave(
	in float3 kPosition : POSITION,
	out float3 kMoved : #
	)
{
	kMoved = kPosition + float3(0, sin(fTime + kPosition.x) * AMPLITUDE, 0);
}
