// Bursts: the one-off particle effects actors start (landing dust, score
// sparks, hit clouds). A burst belongs to its manager from the start and
// fades out there even when the actor that started it is gone, so no actor
// keeps a pointer that the manager may delete.
//
// Contract:
// - StartBurst(manager, emitter, seconds) hands the emitter to the manager
//   with that much emission time and answers true; when there is no manager
//   or it is full the emitter is deleted and the answer is false.
#pragma once

class ParticleEmitter;
class ParticleManager;

bool StartBurst(ParticleManager* manager, ParticleEmitter* emitter, float seconds);
