#pragma once
// The motion dequantisation table.
namespace MotionDequant {
void initialize();
void initializeForward();
}
