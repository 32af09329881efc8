#pragma once
// The model hook entries of model-made rigid bodies: the rigid material
// table, the rigid-body manager's hull bodies and the body lists.
struct ModelHooks;

void installModelCollisionHooks(ModelHooks& hooks);
