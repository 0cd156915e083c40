#pragma once
// The flash access library of the controller: raw erase, write and read on
// byte addresses of the whole NAND device, below its file system. Each call
// returns nonzero on success. Write and read store the byte address that
// follows the transferred bytes in *next, so a caller that passes the same
// variable it takes the address from walks through the flash page by page.
//
// On the host the calls go to the backend installed with nand::Install (the
// file-backed simulator); without one every call fails.

#include <cstdint>

namespace nand {

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Erase(uint32_t address, uint32_t length) = 0;
    virtual bool Write(uint32_t address, const uint8_t* data, uint32_t length) = 0;
    virtual bool Read(uint32_t address, uint8_t* data, uint32_t length) = 0;
};

// Installs the backend the calls go to (null: none). Not owned.
void Install(Backend* backend);

}  // namespace nand

int NANDFlash_DirectErase(uint32_t address, uint32_t length, uint32_t* scratch);
int NANDFlash_DirectWrite(uint32_t address, const uint8_t* buffer, uint32_t length, uint32_t* next);
int NANDFlash_DirectRead(uint32_t address, uint8_t* buffer, uint32_t length, uint32_t* next);
