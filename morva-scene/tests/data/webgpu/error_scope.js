// What a probe records: 'null' when it raised no validation error, else the error's class and message, or what it
// threw.
const scoped = async (device, record) => {
  device.pushErrorScope('validation');
  try { record(); } catch (e) { return 'thrown ' + e.name + ': ' + e.message; }
  const error = await device.popErrorScope();
  return error ? error.constructor.name + ': ' + error.message : 'null';
};
