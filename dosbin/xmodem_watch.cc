// The XMODEM/YMODEM send watcher: a byte pump over the two directions.
#include "dosbin/xmodem_watch.h"

namespace {

bool BlockChecksOut(const XmodemWatch& watch) {
  const std::vector<uint8_t>& block = watch.Block;
  // The number and its complement must add up to 255: block 5 carries 05 FA.
  if (static_cast<uint8_t>(block[1] + block[2]) != 0xFF) return false;
  size_t dataSize = block.size() - XmodemBlockHeader - watch.CheckBytes;
  const uint8_t* data = block.data() + XmodemBlockHeader;
  const uint8_t* check = data + dataSize;
  if (watch.CheckBytes == 1) {
    uint8_t sum = 0;
    for (size_t i = 0; i < dataSize; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return sum == check[0];
  }
  uint16_t crc = XmodemCrc(data, dataSize);
  return check[0] == (crc >> 8) && check[1] == (crc & 0xFF);
}

void FinishBlock(XmodemWatch& watch) {
  if (!BlockChecksOut(watch)) {
    watch.Broken = true;
    return;
  }
  // Numbers wrap modulo 256, so block 256 of a long file is also numbered 0; FileStarting tells it
  // from a file's opening block.
  bool blockZero = watch.Block[1] == 0;
  if (watch.Batch && watch.FileStarting && blockZero) {
    watch.FileStarting = false;
    // An empty file name ends the batch. The block is copied to End before Block is cleared below.
    if (watch.Block[XmodemBlockHeader] == 0) {
      watch.EndSent = true;
      watch.End = watch.Block;
    }
  }
  watch.BlockSize = 0;
  watch.Block.clear();
}

void SenderByte(XmodemWatch& watch, uint8_t byte) {
  // Inside a block every byte is content, so a data byte equal to EOT or CAN is not taken for a
  // control byte.
  if (watch.BlockSize != 0) {
    watch.Block.push_back(byte);
    if (watch.Block.size() == watch.BlockSize) FinishBlock(watch);
    return;
  }
  switch (byte) {
    case XmodemSoh:
    case XmodemStx:
      // Without a start request from the receiver the check's size, and so the block's length, is
      // unknown.
      if (watch.CheckBytes == 0) {
        watch.Broken = true;
        return;
      }
      watch.BlockSeen = true;
      // A short block with CRC takes 3 + 2 + 128 = 133 bytes, a long one with checksum 3 + 1 +
      // 1024 = 1028.
      watch.BlockSize = XmodemBlockHeader + watch.CheckBytes +
                        (byte == XmodemSoh ? XmodemShortBlock : XmodemLongBlock);
      watch.Block.assign(1, byte);
      return;
    case XmodemEot:
      watch.EotSent = true;
      if (!watch.Batch) watch.End.assign(1, byte);
      return;
    case XmodemCan:
      return;
    default:
      watch.Broken = true;
  }
}

void ReceiverByte(XmodemWatch& watch, uint8_t byte) {
  // The last request before the first block fixes the check size. After that a NAK asks for a
  // repeat and must not change it.
  if (!watch.BlockSeen) {
    if (byte == 'C' || byte == 'G') watch.CheckBytes = 2;
    if (byte == XmodemNak) watch.CheckBytes = 1;
    return;
  }
  if (byte != XmodemAck) return;
  // ACKs of ordinary blocks find neither flag set and change nothing. In a batch the ACK of an EOT
  // only readies the watch for the next file's block 0.
  if (watch.EndSent) {
    watch.Complete = true;
  } else if (watch.EotSent) {
    watch.EotSent = false;
    if (watch.Batch) {
      watch.FileStarting = true;
    } else {
      watch.Complete = true;
    }
  }
}

}  // namespace

uint16_t XmodemCrc(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each byte enters at the high end and is shifted out bit by bit: the single byte 01 moves up
    // to 8000h after seven shifts, and the eighth gives 1021h.
    crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

bool XmodemAwaitingStart(const XmodemWatch& watch) { return !watch.BlockSeen && !watch.Broken; }

bool IsXmodemStartRequest(uint8_t byte) { return byte == 'C' || byte == 'G' || byte == XmodemNak; }

bool XmodemEndPending(const XmodemWatch& watch) {
  // EndSent stays set after the final ACK, so Complete has to be tested as well.
  return !watch.Broken && !watch.Complete && (watch.Batch ? watch.EndSent : watch.EotSent);
}

void WatchSender(XmodemWatch& watch, const uint8_t* bytes, size_t count) {
  // Broken is not cleared here, so once set it stops the judging of both directions.
  for (size_t i = 0; i < count && !watch.Broken; ++i) SenderByte(watch, bytes[i]);
}

void WatchReceiver(XmodemWatch& watch, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count && !watch.Broken; ++i) ReceiverByte(watch, bytes[i]);
}
