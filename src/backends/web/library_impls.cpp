// The desktop links Debian's shared tinygltf and stb; here they are compiled in once.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
// Every image the game ships is a PNG (textures and those inside models): the other
// decoders would only add to the download.
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
