#include "plugin_material_document.h"

Result CDialog_Common::LoadModel(const wchar_t*, unsigned long) { return Res_Ok; }

Result CDialog_Common::Show() { return Res_Ok; }

Result CDialog_Common::Hide() { return Res_Ok; }
