// The resources live in object files that Qt links in with this library; the library needs one
// source of its own to exist.
namespace orvella::assets {
int anchor()
{
    return 0;
}
} // namespace orvella::assets
