/*
 * Compiles the PacketSerial framer for serial-header packets here, once, matching the extern
 * declaration.
 */
#include "transport/packet_serial.h"

namespace vetra::internal {

template class PacketSerial<TPacket<PacketHeader>>;

}  // namespace vetra::internal
