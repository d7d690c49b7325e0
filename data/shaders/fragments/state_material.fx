{
	addfragment:
	{
		type: modifier
		folder: lighting
		name: state_material
		desc: blending and alpha test
		addarg:
		{
			setname: source_blend
			settype: int
			setdata: 4
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: dest_blend
			settype: int
			setdata: 5
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: alpha_blend
			settype: bool
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: alpha_test
			settype: bool
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: alpha_ref
			settype: int
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: state_material
		nodetype: 8
	}
}
