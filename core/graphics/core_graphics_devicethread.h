// The thread that made a graphics system's device: its frame (Clear) resets
// a lost device, so code running on it cannot wait for the reset.
#pragma once

#include <windows.h>

class CGraphics_System;

// Noted when the device is made; 0 forgets the system (its Destroy).
void SetDeviceThread(const CGraphics_System* lpSystem, DWORD dwThread);
// 1 when the calling thread made the system's device.
int IsDeviceThread(const CGraphics_System* lpSystem);
