{
	// Untextured previews: camera_matrix is the whole transform, the colour
	// is Texture0 (the white texture) times diffuse_color.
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
