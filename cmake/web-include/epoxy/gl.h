#pragma once
// The browser has WebGL2, which is OpenGL ES 3.0 with no loader to go through.
#include <GLES3/gl3.h>
