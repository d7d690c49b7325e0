{
	addfragment:
	{
		type: sampler
		folder: Texture Samplers\2D Textures
		name: Texture 3
		desc: reads texture slot 3 at the uv
	}
	addpanel:
	{
		title: Texture 3
		nodetype: 4
		addout:
		{
			icon: 1
			text: texel
		}
	}
}

void sampler_texture_3(
	in float2 kUV : TEXCOORD0,
	out float4 kTexel : #
	)
{
	kTexel = tex2D(Texture3, kUV);
}
