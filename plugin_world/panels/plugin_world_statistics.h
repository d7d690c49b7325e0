// The statistics panel's lines: how far the map's content is from fixed
// targets, as 18 bar lines (ids 1-6, 8-13, 15-17, 19-21) with their texts,
// fractions and colours, computed from counts gathered from the world.
//
// - Each sector is in exactly one entity class (200 or more "Overloaded",
//   100-199 "Heavility Loaded", fewer "Optimized") and one material class
//   (5 or more, exactly 4, fewer than 4); the three lines of a group add up
//   to W x H.
// - Fractions over the sectors divide by S = W x H; an empty map gives 0
//   (the division would give no number).
// - Colours by the clamped fraction f: below 0.25 low, below 0.5 middle,
//   else high; the entity rows 15 and 16 use the inverse scheme.
#pragma once

#include <string>
#include <vector>

namespace worldstatistics
{
enum : unsigned long
{
    ColorLow = 0xDD7873,
    ColorMiddle = 0xDDB973,
    ColorHigh = 0x73DD8E,
    NPCTarget = 150,
};

struct SSources
{
    unsigned long W = 0, H = 0;
    unsigned long dwFinishedSectors = 0; // marked or locked
    unsigned long dwNPCs = 0;            // emitters with a loaded AI-type-0 definition
    unsigned long dwAmbients = 0, dwRegions = 0;
    unsigned long dwItems = 0, dwPlants = 0, dwOres = 0;
    std::vector<unsigned long> kEntityCounts;   // W x H, row by row; missing sectors count 0
    std::vector<unsigned long> kMaterialCounts; // W x H, row by row
};

struct SLine
{
    unsigned long dwID;
    std::wstring kText;
    float fFraction; // clamped to [0, 1]
    unsigned long dwColor;
};

// 0xRRGGBB of a bar with the fraction f (clamped) in the scheme.
unsigned long BarColor(float f, bool bInverse);
std::vector<SLine> ComputeLines(const SSources& kSources);
// The fixed texts of the estimate buttons 23-34.
const wchar_t* EstimateText(unsigned long dwID);
} // namespace worldstatistics
