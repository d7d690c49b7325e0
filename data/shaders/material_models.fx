{
	// Models in the editor: the standard model vertex (position, normal,
	// texture coordinates), world placement model_matrix, view and projection
	// camera_matrix, one directional light diffuse_direction (pointing from
	// the light) over an ambient floor of a quarter, coloured by Texture0
	// times diffuse_color.
	addstate:
	{
		alphatest: 0
		alphablend: 0
		alpharef: 0
	}
	addvertexshader:
	{
		float4x4 model_matrix;
		float4x4 camera_matrix;
		float4 diffuse_color;
		float4 diffuse_direction;
		void main(float3 kPosition : POSITION, float3 kNormal : NORMAL, float2 kUV : TEXCOORD0,
			out float4 oPosition : POSITION, out float4 oColor : COLOR0, out float2 oUV : TEXCOORD0)
		{
			float4 kWorld = mul(float4(kPosition, 1), model_matrix);
			oPosition = mul(kWorld, camera_matrix);
			float3 kWorldNormal = normalize(mul(float4(kNormal, 0), model_matrix).xyz);
			float fLight = max(dot(kWorldNormal, diffuse_direction.xyz) * -1, 0);
			oColor = diffuse_color * (0.25 + 0.75 * fLight);
			oColor.a = diffuse_color.a;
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
