{
	addfragment:
	{
		type: vshader
		folder: lighting
		name: Standard vertex
		desc: the standard model layout with the model and camera matrices
	}
	addpanel:
	{
		title: Standard vertex
		nodetype: 1
		addin:
		{
			icon: 0
			text: position
		}
	}
}

// The vertex root: position (or a modified one), normal and uv.
void vs_standard(
	in float3 kPosition : POSITION,
	in float3 kNormal : NORMAL,
	in float2 kUV : TEXCOORD0,
	out float4 kOutPosition : POSITION,
	out float2 kOutUV : TEXCOORD0,
	out float3 kOutNormal : TEXCOORD1
	)
{
	float4 kWorld = mul(float4(kPosition, 1), model_matrix);
	kOutPosition = mul(kWorld, camera_matrix);
	kOutUV = kUV;
	kOutNormal = mul(kNormal, (float3x3)model_matrix);
}
