{
	addfragment:
	{
		type: modifier
		folder: lighting
		name: Tint
		desc: multiplies by a tint when one is connected
	}
	addpanel:
	{
		title: Tint
		nodetype: 5
		addin:
		{
			icon: 0
			text: colour
		}
		addin:
		{
			icon: 0
			text: tint
		}
		addout:
		{
			icon: 1
			text: result
		}
	}
}

void modifier_tint(
	in float4 kColor : #float4(1, 1, 1, 1),
	in float4 kTint : @float4(1, 1, 1, 1),
	out float4 kResult : #
	)
{
#ifdef Def_kTint
	kResult = kColor * kTint;
#else
	kResult = kColor;
#endif
}
