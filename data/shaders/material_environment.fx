{
	// The sky box: camera_matrix is the whole transform (eye-centred), the
	// colour is the face texture Texture0 times diffuse_color; no depth writes.
	addstate:
	{
		alphatest: 0
		alphablend: 0
		alpharef: 0
		flags: nozwrite
	}
	addvertexshader:
	{
		float4x4 camera_matrix;
		float4 diffuse_color;
		void main(float3 kPosition : POSITION, float2 kUV : TEXCOORD0, out float4 oPosition : POSITION,
			out float4 oColor : COLOR0, out float2 oUV : TEXCOORD0)
		{
			oPosition = mul(float4(kPosition, 1), camera_matrix);
			oColor = diffuse_color;
			oUV = kUV;
		}
	}
	addpixelshader:
	{
		sampler Texture0;
		float4 main(float4 kColor : COLOR0, float2 kUV : TEXCOORD0) : COLOR
		{
			return tex2D(Texture0, kUV) * kColor;
		}
	}
}
