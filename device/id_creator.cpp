#include "device/id_creator.h"

#include "device/md5.h"

namespace vetra::internal {

uint16_t IDCreator::createId(std::string_view name) {
    return createIdHelper(name);
}

uint16_t IDCreator::createId(const std::string& name) {
    return createIdHelper(std::string_view(name));
}

uint16_t IDCreator::createIdHelper(std::string_view name) {
    // The bytes exactly as given: no terminator, no case folding, no trimming.
    MD5 md5;
    UpdateInPieces(md5, name.data(), name.size());
    unsigned char digest[16];
    md5.Finalize(digest);
    return static_cast<uint16_t>((digest[14] << 8) | digest[15]);
}

}  // namespace vetra::internal
