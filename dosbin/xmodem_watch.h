// Watching an XMODEM or YMODEM send pass by, to know when the receiver has
// acknowledged its end: the ACK of the EOT (XMODEM) or of the empty block 0
// that ends a batch (YMODEM). The sender can miss that last ACK (a receiver
// over a pty that flushes the line as it leaves loses it) and would then
// retry for minutes; every block was acknowledged before the end was sent,
// so the driver stops it instead. A receiver can as well lose the end itself
// (it flushes its input right after it answers, and a reply that came at
// once is gone), and then waits: the watch keeps the end's bytes, for the
// driver to send them again before it judges the receiver gone.
//
// Blocks as the sender writes them:
//   offset  size          meaning
//   0       1             SOH (128 data bytes) or STX (1024)
//   1       1             block number, modulo 256
//   2       1             255 - block number
//   3       128 or 1024   data; YMODEM block 0: file name, NUL, size ...
//   3+n     1 or 2        checksum, or CRC-16 high byte first
// Between blocks the sender writes EOT at the end of a file. The receiver
// chooses the check: 'C' (or 'G') asks for CRC, NAK for the checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t XmodemSoh = 0x01;
constexpr uint8_t XmodemStx = 0x02;
constexpr uint8_t XmodemEot = 0x04;
constexpr uint8_t XmodemAck = 0x06;
constexpr uint8_t XmodemNak = 0x15;
constexpr uint8_t XmodemCan = 0x18;
constexpr size_t XmodemBlockHeader = 3;
constexpr size_t XmodemShortBlock = 128;
constexpr size_t XmodemLongBlock = 1024;

struct XmodemWatch {
  bool Batch = false;          // YMODEM batch: the end is an empty block 0
  bool Complete = false;       // the receiver acknowledged the end
  bool Broken = false;         // the bytes stopped making sense: judge nothing
  size_t CheckBytes = 0;       // 1 checksum, 2 CRC: the receiver's last request
                               // before the first block; 0 until it asked
  bool BlockSeen = false;      // the sender has begun its first block
  std::vector<uint8_t> Block;  // the block being written, from SOH or STX on
  size_t BlockSize = 0;        // its whole size; 0 between blocks
  bool FileStarting = true;    // batch: the next block is a file's block 0
  bool EotSent = false;        // EOT written, its ACK not yet seen
  bool EndSent = false;        // batch: empty block 0 written, its ACK not yet seen
  std::vector<uint8_t> End;    // the end as the sender wrote it: the EOT, or
                               // the whole empty block 0 of a batch
};

// True while the sender has written its end (the EOT, or the empty block 0
// of a batch) and no ACK for it has been seen.
bool XmodemEndPending(const XmodemWatch& watch);

// True until the sender begins its first block. A receiver repeats its start
// request ('C', 'G' or NAK) until then, and a sender that finds several
// queued takes the later ones for NAKs of its first block; the driver hands
// it only the last.
bool XmodemAwaitingStart(const XmodemWatch& watch);

// True for the bytes a receiver sends to ask for the start.
bool IsXmodemStartRequest(uint8_t byte);

// Bytes the sender wrote towards the line.
void WatchSender(XmodemWatch& watch, const uint8_t* bytes, size_t count);

// Bytes that came from the receiver.
void WatchReceiver(XmodemWatch& watch, const uint8_t* bytes, size_t count);

// CRC-16/XMODEM (polynomial 1021h, start 0) of the bytes.
uint16_t XmodemCrc(const uint8_t* bytes, size_t count);
