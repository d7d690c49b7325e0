{
	addfragment:
	{
		type: sampler
		folder: Texture Samplers\2D Textures
		name: Texture 0
		desc: reads texture slot 0 at the uv
	}
	addpanel:
	{
		title: Texture 0
		nodetype: 4
		addout:
		{
			icon: 1
			text: texel
		}
	}
}

void sampler_texture_0(
	in float2 kUV : TEXCOORD0,
	out float4 kTexel : #
	)
{
	kTexel = tex2D(Texture0, kUV);
}
