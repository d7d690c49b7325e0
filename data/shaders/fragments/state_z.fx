{
	addfragment:
	{
		type: modifier
		folder: lighting
		name: state_z
		desc: culling and depth
		addarg:
		{
			setname: doublesided
			settype: bool
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: no_z
			settype: bool
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: no_z_write
			settype: bool
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: state_z
		nodetype: 8
	}
}
