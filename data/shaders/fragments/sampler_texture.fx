{
	addfragment:
	{
		type: sampler
		folder: lighting
		name: Texture
		desc: reads one texture slot at the uv
		addarg:
		{
			setname: SAMPLER
			settype: char
			setdata: Texture0
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: Texture
		nodetype: 4
		addout:
		{
			icon: 1
			text: texel
		}
	}
}

void sampler_texture(
	in float2 kUV : TEXCOORD0,
	out float4 kTexel : #
	)
{
	kTexel = tex2D(SAMPLER, kUV);
}
