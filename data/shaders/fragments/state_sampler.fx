{
	addfragment:
	{
		type: modifier
		folder: lighting
		name: state_sampler
		desc: filtering and addressing of one sampler
		addarg:
		{
			setname: sampler
			settype: int
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: mag_filter
			settype: int
			setdata: 2
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: min_filter
			settype: int
			setdata: 2
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: mip_filter
			settype: int
			setdata: 2
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: address_u
			settype: int
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: address_v
			settype: int
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: address_w
			settype: int
			setdata: 0
			adduserdata: 0
			adduserparam: 0
		}
		addarg:
		{
			setname: anisotropy_factor
			settype: int
			setdata: 1
			adduserdata: 0
			adduserparam: 0
		}
	}
	addpanel:
	{
		title: state_sampler
		nodetype: 8
	}
}
