#pragma once
// The object-data loader's blocking load. Thin until object data exists.
namespace cObjDataLoader {
bool initialize();
void finalize();
// Advances the blocking load; ends it through Application::endBlockingLoad.
void stepBlockingLoad();
}
