{
	// The sprite renderer's material. Vertices arrive in clip coordinates
	// (camera_matrix is the identity); the colour is Texture0 times the
	// vertex colour times diffuse_color. Pixels outside ClipPlane (left,
	// top, right, bottom in clip coordinates) are discarded; pixel centres
	// on the left and top edges are inside, those on the right and bottom
	// edges outside, like the edges of a quad.
	// RenderMode: 0 plain; 1 greyscale (the luminance of the plain colour);
	// 2 texture alpha only (the vertex and diffuse colour with the texel's
	// alpha); 3 inverted (one minus the plain colour, alpha kept).
	addstate:
	{
		flags: nozwrite
		flags: alphablendenable
		blendsrc: srcalpha
		blenddest: invsrcalpha
		alphatest: 0
		alphablend: 1
		alpharef: 0
	}
	addvertexshader:
	{
		float4x4 camera_matrix;
		float4 diffuse_color;
		void main(float3 kPosition : POSITION, float4 kColor : COLOR0, float2 kUV : TEXCOORD0,
			float2 kUV1 : TEXCOORD1, out float4 oPosition : POSITION, out float4 oColor : COLOR0,
			out float2 oUV : TEXCOORD0, out float2 oUV1 : TEXCOORD1, out float4 oClip : TEXCOORD2)
		{
			oPosition = mul(float4(kPosition, 1), camera_matrix);
			oColor = kColor * diffuse_color;
			oUV = kUV;
			oUV1 = kUV1;
			oClip = oPosition;
		}
	}
	addpixelshader:
	{
		sampler Texture0;
		sampler Texture1;
		float4 ClipPlane;
		int RenderMode;
		float4 main(float4 kColor : COLOR0, float2 kUV : TEXCOORD0, float2 kUV1 : TEXCOORD1,
			float4 kClip : TEXCOORD2) : COLOR
		{
			float2 kAt = kClip.xy / kClip.w;
			clip(kAt.x - ClipPlane.x);
			clip(ClipPlane.z - kAt.x - 0.0001);
			clip(ClipPlane.y - kAt.y);
			clip(kAt.y - ClipPlane.w - 0.0001);
			float4 kTexel = tex2D(Texture0, kUV);
			float4 kPlain = kTexel * kColor;
			float4 kResult = kPlain;
			if (RenderMode == 1)
			{
				float fGrey = dot(kPlain.rgb, float3(0.299, 0.587, 0.114));
				kResult = float4(fGrey, fGrey, fGrey, kPlain.a);
			}
			if (RenderMode == 2)
			{
				kResult = float4(kColor.rgb, kTexel.a * kColor.a);
			}
			if (RenderMode == 3)
			{
				kResult = float4(1 - kPlain.rgb, kPlain.a);
			}
			return kResult;
		}
	}
}
