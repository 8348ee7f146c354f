#include "engine/server_address.h"

#include <gtest/gtest.h>

namespace virno::engine {
namespace {

struct AddressCase {
    const char* address;
    bool server;
    bool password;
};

// A password in the address would show wherever the address shows, so it must be found in each
// place libpq takes one from.
TEST(ServerAddress, TellsServersFromFilesAndFindsAPasswordWhereverItIsWritten) {
    const AddressCase cases[] = {
        {"/home/maria/virno/demo.db", false, false},
        {"postgres.db", false, false},
        {"postgresql://maria@servidor:5432/virno", true, false},
        {"postgres://maria@servidor/virno", true, false},
        {"postgresql://maria:segredo@servidor/virno", true, true},
        {"postgresql://maria:@servidor/virno", true, true},
        {"postgresql://servidor/virno?user=maria&password=segredo", true, true},
        {"postgresql://servidor/virno?password=", true, true},
        {"postgresql://servidor/virno?%70assword=segredo", true, true},
        {"postgresql://servidor/virno?sslmode=require&passfile=/tmp/p", true, false},
        {"postgresql://%2Ftmp%2Fpg:5432/virno", true, false},
        {"postgresql://[::1]:5432/virno", true, false},
        {"postgresql://maria@servidor/virno:x@y", true, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isServerAddress(c.address), c.server);
        EXPECT_EQ(addressHoldsPassword(c.address), c.password);
    }
}

}  // namespace
}  // namespace virno::engine
