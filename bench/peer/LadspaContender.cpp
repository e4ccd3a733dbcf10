/*
 * Wraps a loaded stereo plug-in as a timing contender. It checks the port layout, activates the
 * instance and builds a process callback that reconnects the four audio ports to each block's
 * buffers before running it. The contender's state holds the shared instance, which the callback
 * and the describe function reach through a raw pointer.
 */
#include "bench/peer/LadspaContender.h"

namespace vorlak::peer {

Contender StereoLadspaContender(std::shared_ptr<LadspaPlugin> plugin, std::string name, std::string group, bool peer,
                                std::function<std::string(const LadspaPlugin&)> describe) {
  const auto ins = plugin->AudioInputs();
  const auto outs = plugin->AudioOutputs();
  if (ins.size() != 2 || outs.size() != 2)
    throw LadspaError("plug-in " + plugin->Label() + " has " + std::to_string(ins.size()) + " audio inputs and " +
                      std::to_string(outs.size()) + " audio outputs; a stereo contender needs 2 and 2");
  plugin->Activate();

  Contender c;
  c.name = std::move(name);
  c.group = std::move(group);
  c.peer = peer;
  // The raw pointer stays valid as long as c.state, which takes over the shared owner below, keeps
  // the instance alive.
  LadspaPlugin* p = plugin.get();
  const unsigned long inL = ins[0], inR = ins[1], outL = outs[0], outR = outs[1];
  c.process = ProcessFn<float>([p, inL, inR, outL, outR](const float* const* in, float* const* out, int frames) {
    // LADSPA passes input buffers as non-const pointers too; plug-ins only read them.
    p->ConnectPort(inL, const_cast<float*>(in[0]));
    p->ConnectPort(inR, const_cast<float*>(in[1]));
    p->ConnectPort(outL, out[0]);
    p->ConnectPort(outR, out[1]);
    p->Run(static_cast<unsigned long>(frames));
  });
  if (describe) c.describe = [p, describe] { return describe(*p); };
  c.state = std::move(plugin);
  return c;
}

}  // namespace vorlak::peer
