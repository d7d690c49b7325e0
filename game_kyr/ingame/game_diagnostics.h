// Developer diagnostics of the in-game scene, called by the console: a dump
// of the process heap into the HTML log, a dump of an entity's animation
// tree into a text file, and one spark of the test hit burst.
//
// Main thread only.
#pragma once

#include "ulmex_entitymanager.h"

#include "core_math_vector.h"

class CEffects_System;
class CFile_Saver;

// Locks and walks the process heap, sorting each entry into "Used" (busy
// blocks), "Region" (region headers), "Uncommited" (uncommitted ranges) and
// "Commited" (the rest), and writes four log lines of level 1 in that order:
// "<group>: Total Allocations: %d using %d bytes with %d bytes of overhead".
// 1 when the walk ended at the heap's end and the heap unlocked, else 0
// (also without a heap or when the lock fails, with nothing written).
int LogHeapStatistics();
// The same walk into the given saver (tests read the lines back).
int LogHeapStatistics(CFile_Saver* lpLog);

// Writes the animation state of the node's children, recursively: for each
// child "%sAnimation valid: %d (%x)" (1 when its animation set is loaded,
// the low 32 bits of the set's identity), then "%sanimation length: %f"
// when loaded, then the child's own children with the prefix + "...".
// Nothing for a null node or a node without children. 1.
Result LogAnimationTree(CFile_Saver* lpSaver, TNode<CEngine_EntityManager::CEM_Entity>* lpNode,
                        const wchar_t* lpPrefix);

// One spark in the effects system's layer 0 at the position jittered by up
// to 0.25 on each axis (Math_GetRandVector x 0.25), rising at 0.02 a tick in a random horizontal direction
// (0.02 sideways and up) with gravity -0.001. 1 when added, 0 when the
// layer gives no particle.
int AddHitParticle(CEffects_System* lpEffects, const CMath_Vector3& vPosition);
