#include "platform/zarsdlfw_video.h"

#include <GL/glew.h>

#include "platform/zarsdlfw_tech.h"

uint32_t zarsdlfw_create_texture_r8() {
    const GLuint texture = zarsdlfw_generate_texture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void zarsdlfw_upload_texture_r8(uint32_t texture, uint32_t width, uint32_t height, const uint8_t* pixels) {
    if (texture == 0 || pixels == nullptr || width == 0 || height == 0) return;
    zarsdlfw_bind_texture(0, texture);
    // Plane rows are packed: an odd width must not be read as 4-byte aligned.
    // The shell keeps 1 for every upload, so it is not set back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RED,
                 GL_UNSIGNED_BYTE, pixels);
}

void zarsdlfw_delete_texture(uint32_t texture) { zarsdlfw_release_texture(texture); }
