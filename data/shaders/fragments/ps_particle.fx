{
	addfragment:
	{
		type: pshader
		folder: effects
		name: Particle surface
		desc: texel times the particle colour and alpha
	}
	addpanel:
	{
		title: Particle surface
		nodetype: 3
		addin:
		{
			icon: 0
			text: texel
		}
	}
}

// The pixel root of particle quads. An unconnected texel is white.
void ps_particle(
	in float4 kTexel : #float4(1, 1, 1, 1),
	in float4 kParticle : TEXCOORD1,
	out float4 kColor : COLOR
	)
{
	kColor = kTexel * kParticle;
}
