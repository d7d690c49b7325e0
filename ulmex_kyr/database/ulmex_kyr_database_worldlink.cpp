/*
 * Holds the one table, zero-initialised so that nothing is bound at start.
 */
#include "ulmex_kyr_database_worldlink.h"

namespace
{
SKyr_WorldLink gkWorldLink = {};
} // namespace

SKyr_WorldLink* Kyr_GetWorldLink() { return &gkWorldLink; }
