#pragma once

#include "cloud/ForwardingDocumentStore.h"

namespace orvella::test {
using cloud::ForwardingDocumentStore;
}
