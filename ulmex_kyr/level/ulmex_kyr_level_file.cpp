// "level.level_data": the level's script and its instances.
#include "ulmex_kyr_level.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

Result CKyr_Level::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }

Result CKyr_Level::Save(CFile_Saver*) { return Res_Ok; }
