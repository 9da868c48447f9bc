#include "game/viewcone/KRShadowPolygon.h"

#include <cstring>

#include "game/level/KRManagerFactory.h"

namespace {
constexpr uint8_t kStencilFree = 255;
}  // namespace

KRShadowPolygon::~KRShadowPolygon() { delete[] mpubStencil; }

void KRShadowPolygon::Resize(uint16_t width, uint16_t height) {
    delete[] mpubStencil;
    const size_t size = static_cast<size_t>(width) * height;
    mpubStencil = new uint8_t[size];
    std::memset(mpubStencil, kStencilFree, size);
    mulStencilPitch = width;
}

void KRShadowPolygon::Initialize(bool pattern, uint16_t width, uint16_t height) {
    ChangeAspect(pattern);
    Resize(width, height);
    muwRed = muwGreen = muwBlue = 255;
}

void KRShadowPolygon::RegisterEngineCreator() {
    KRManagerFactory::Register<KRShadowPolygonInterface, KRShadowPolygon>();
}
