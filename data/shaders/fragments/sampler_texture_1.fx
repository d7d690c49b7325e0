{
	addfragment:
	{
		type: sampler
		folder: Texture Samplers\2D Textures
		name: Texture 1
		desc: reads texture slot 1 at the uv
	}
	addpanel:
	{
		title: Texture 1
		nodetype: 4
		addout:
		{
			icon: 1
			text: texel
		}
	}
}

void sampler_texture_1(
	in float2 kUV : TEXCOORD0,
	out float4 kTexel : #
	)
{
	kTexel = tex2D(Texture1, kUV);
}
