// A header that the order does not name.
#pragma once
