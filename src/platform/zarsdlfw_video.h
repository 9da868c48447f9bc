// One-channel 8-bit textures for the cinematic player: each decoded plane
// (Y, U, V) goes into its own texture, which the video technique combines.
// Main thread only, with the shell's GL context current.
#pragma once

#include <cstdint>

// A new texture on unit 0: linear filtering, clamped to the edge, no image.
uint32_t zarsdlfw_create_texture_r8();
// Respecifies the whole image from `width` x `height` bytes, rows packed.
void zarsdlfw_upload_texture_r8(uint32_t texture, uint32_t width, uint32_t height, const uint8_t* pixels);
void zarsdlfw_delete_texture(uint32_t texture);
