// The WSDL reader: any document either yields the named port's address or says why not.
#include <cstddef>
#include <cstdint>

#include <QtCore/QByteArray>

#include "fuzz/check.h"
#include "soap/envelope.h"

using virno::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray wsdl(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The names of the registers' service, as the seeds hold them.
    const virno::soap::PortAddress address =
        virno::soap::FindPortAddress(wsdl, "IsDMservice", "IsDMPort");
    Require(address.found ? !address.location.empty() : !address.error.empty(),
            "a port has an address, or the reader says why not");
    return 0;
}
