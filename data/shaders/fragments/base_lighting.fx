{
	addfragment:
	{
		type: base
		folder: lighting
		name: Lighting
		desc: ambient plus diffuse light, backlight and shadow
	}
	addpanel:
	{
		title: Lighting
		nodetype: 7
		addout:
		{
			icon: 1
			text: light
		}
	}
}

void base_lighting(
	in float3 kNormal : TEXCOORD1,
	out float4 kLight : #
	)
{
	float3 kN = normalize(kNormal);
	float fDiffuse = saturate(dot(kN, -diffuse_direction.xyz)) * ShadowTerm(float3(0.5, 0.5, 0));
	kLight = float4(ambient_color.rgb + diffuse_color.rgb * fDiffuse + Backlight(kN), 1);
}
