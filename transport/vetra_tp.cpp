/*
 * Holds the single compiled instance of VetraTP for TPacket<PacketHeader>; the header declares it
 * extern for every other file.
 */
#include "transport/vetra_tp.h"

namespace vetra::internal {

template class VetraTP<TPacket<PacketHeader>>;

}  // namespace vetra::internal
