{
	addfragment:
	{
		type: sampler
		folder: Texture Samplers\2D Textures
		name: Texture 2
		desc: reads texture slot 2 at the uv
	}
	addpanel:
	{
		title: Texture 2
		nodetype: 4
		addout:
		{
			icon: 1
			text: texel
		}
	}
}

void sampler_texture_2(
	in float2 kUV : TEXCOORD0,
	out float4 kTexel : #
	)
{
	kTexel = tex2D(Texture2, kUV);
}
