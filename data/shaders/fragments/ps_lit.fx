{
	addfragment:
	{
		type: pshader
		folder: lighting
		name: Lit surface
		desc: base colour times light
	}
	addpanel:
	{
		title: Lit surface
		nodetype: 3
		addin:
		{
			icon: 0
			text: base
		}
		addin:
		{
			icon: 0
			text: light
		}
	}
}

// The pixel root. Unconnected inputs are white.
void ps_lit(
	in float4 kBase : #float4(1, 1, 1, 1),
	in float4 kLight : #float4(1, 1, 1, 1),
	out float4 kColor : COLOR
	)
{
	kColor = kBase * kLight;
}
