{
	addfragment:
	{
		type: modifier
		folder: lighting
		name: state_writemask
		desc: colour channels written
		addarg:
		{
			setname: write_alpha
			settype: bool
			setdata: 1
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: write_red
			settype: bool
			setdata: 1
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: write_green
			settype: bool
			setdata: 1
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: write_blue
			settype: bool
			setdata: 1
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: state_writemask
		nodetype: 8
	}
}
