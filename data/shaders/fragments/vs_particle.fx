{
	addfragment:
	{
		type: vshader
		folder: effects
		name: Particle vertex
		desc: particle quads: the colour in the normal (halved), the alpha in the first texture vector
	}
	addpanel:
	{
		title: Particle vertex
		nodetype: 1
		addin:
		{
			icon: 0
			text: position
		}
	}
}

// The vertex root of particle quads: the colour arrives halved in the
// normal, the alpha in the x of the first texture vector.
void vs_particle(
	in float3 kPosition : POSITION,
	in float3 kNormal : NORMAL,
	in float2 kUV : TEXCOORD0,
	in float3 kAlpha : TEXCOORD1,
	out float4 kOutPosition : POSITION,
	out float2 kOutUV : TEXCOORD0,
	out float4 kOutColor : TEXCOORD1
	)
{
	float4 kWorld = mul(float4(kPosition, 1), model_matrix);
	kOutPosition = mul(kWorld, camera_matrix);
	kOutUV = kUV;
	kOutColor = float4(kNormal * 2, kAlpha.x);
}
