/*
 * The WebGPU C API, as far as the engine uses it.
 *
 * Our own declarations of the standard webgpu.h interface (the 2025 form: string views, callback-info
 * structs with a callback mode, futures, wgpuInstanceWaitAny / wgpuInstanceProcessEvents), written to
 * match the binary interface of the Dawn library the build links (morva::dawn). Every enum value and
 * struct layout here is part of that binary interface: change one only together with the library, and
 * keep the layout checks at the end of the file in step.
 *
 * Plain C, usable from C++. Everything is named by the WGPU prefix alone.
 *
 * Layout conventions of the standard that the declarations below rely on:
 *  - an extensible struct starts with `nextInChain`; extensions are WGPUChainedStruct-headed structs
 *    told apart by their WGPUSType;
 *  - strings are WGPUStringView (pointer + length); a length of WGPU_STRLEN means "NUL-terminated";
 *    an empty view {NULL, WGPU_STRLEN} means "no string";
 *  - booleans are 32-bit (WGPUBool), bit flags are 64-bit (WGPUFlags), enums are 32-bit;
 *  - zero in an enum field means "undefined / take the default" wherever the standard allows it.
 */
#ifndef MORVA_PLATFORM_WEBGPU_WEBGPU_H_
#define MORVA_PLATFORM_WEBGPU_WEBGPU_H_

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
/* Default visibility keeps these symbols exported and importable when the build hides symbols by
   default (-fvisibility=hidden); with other compilers the macro is empty and changes nothing. */
#define WGPU_EXPORT __attribute__((visibility("default")))
#else
#define WGPU_EXPORT
#endif

/* Marks a pointer or handle that may be NULL. Documentation only. */
#define WGPU_NULLABLE

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================================================
 * Basic types and constants
 * ==================================================================================================== */

typedef uint32_t WGPUBool;
/* Flag types are typedefs of this integer and not enums, because before C23 an enum constant in C
   has to fit an int, which cannot promise 64 bits. The price is that the compiler does not tell
   one flag type from another. */
typedef uint64_t WGPUFlags;

/* The cast gives the constant the same 32-bit unsigned type as the WGPUBool fields and parameters,
   and the outer parentheses let it stand inside a larger expression. */
#define WGPU_TRUE ((WGPUBool)1)
#define WGPU_FALSE ((WGPUBool)0)

/* A string length meaning "the data is NUL-terminated". */
#define WGPU_STRLEN SIZE_MAX
/* A buffer size or range meaning "to the end of the buffer". */
#define WGPU_WHOLE_SIZE UINT64_MAX
/* SIZE_MAX here and UINT64_MAX above, because map offsets and sizes are size_t while binding and
   copy sizes are uint64_t. The two agree on a 64-bit target but differ on a 32-bit one, so they
   are not interchangeable. */
#define WGPU_WHOLE_MAP_SIZE SIZE_MAX
/* For arrayLayerCount in a texture view: take the layers left after baseArrayLayer. A zero-filled
   view descriptor asks for zero layers instead, which is invalid, so this value has to be written
   explicitly. */
#define WGPU_ARRAY_LAYER_COUNT_UNDEFINED UINT32_MAX
/* For bytesPerRow and rowsPerImage: the stride is not given. That is acceptable where the copy has
   one row or one image, since no step to a next one is needed. */
#define WGPU_COPY_STRIDE_UNDEFINED UINT32_MAX
/* Zero cannot serve as "not set" here because slice 0 is a real slice. A zero-filled colour
   attachment therefore names slice 0, which is wrong for a 2D view. */
#define WGPU_DEPTH_SLICE_UNDEFINED UINT32_MAX
/* Zero is an ordinary number to a limit field, so a zero-filled WGPULimits is not a set of
   defaults. Fill the fields with this value (or the 64-bit one below) first, then set the ones to
   be required. */
#define WGPU_LIMIT_U32_UNDEFINED UINT32_MAX
#define WGPU_LIMIT_U64_UNDEFINED UINT64_MAX
/* For mipLevelCount in a texture view: take the levels left after baseMipLevel. A texture
   descriptor is different, as it needs a real count of at least 1. */
#define WGPU_MIP_LEVEL_COUNT_UNDEFINED UINT32_MAX
/* For the two write indices of WGPUPassTimestampWrites: skip that timestamp. Index 0 is a valid
   query, so a zero-filled struct would send both timestamps to query 0. */
#define WGPU_QUERY_SET_INDEX_UNDEFINED UINT32_MAX

/* A borrowed view: it does not own or free its bytes, so they must outlive the use of the view. A
   zero-filled view has length 0, which is an empty string and not the "no string" value; that
   matters for optional strings such as an entry point. */
typedef struct WGPUStringView {
  /* With an explicit length the bytes need not end in NUL, so code that receives a view must go by
     the length and not hand this pointer to functions expecting a C string. */
  char const* WGPU_NULLABLE data;
  /* Counted in bytes without the terminator: "main" is passed either with 4 or with WGPU_STRLEN.
     Handle WGPU_STRLEN before doing arithmetic, since adding 1 to it wraps to 0. */
  size_t length;
} WGPUStringView;

/* A braced initialiser, so in C it can stand in a declaration but not on the right of a plain
   assignment. It differs from {0}, whose length is 0. */
#define WGPU_STRING_VIEW_INIT {NULL, WGPU_STRLEN}

/* ======================================================================================================
 * Object handles (reference counted: every wgpu*Create / Get that returns one gives the caller a
 * reference, released with the matching wgpu*Release)
 * ==================================================================================================== */

typedef struct WGPUAdapterImpl* WGPUAdapter;
/* Each handle points to its own incomplete struct type, so passing one kind of object where
   another is expected fails to compile. Copying a handle does not add a reference; a second owner
   needs the matching AddRef. */
typedef struct WGPUBindGroupImpl* WGPUBindGroup;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUBufferImpl* WGPUBuffer;
/* Good for one submission: a command buffer that has been submitted cannot be submitted again, so
   repeated work is recorded anew or kept in a render bundle. */
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
/* Records until wgpuCommandEncoderFinish turns its contents into a command buffer; after that the
   encoder accepts no more commands and only its reference is left to release. */
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
/* Releasing a pass encoder does not end the pass. Call wgpuComputePassEncoderEnd first, otherwise
   the parent encoder stays locked and cannot be finished validly. */
typedef struct WGPUComputePassEncoderImpl* WGPUComputePassEncoder;
typedef struct WGPUComputePipelineImpl* WGPUComputePipeline;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
typedef struct WGPUQuerySetImpl* WGPUQuerySet;
/* There is no create function for a queue: it comes from wgpuDeviceGetQueue, and that call hands
   out a reference that has to be released like the others. */
typedef struct WGPUQueueImpl* WGPUQueue;
/* A finished, immutable recording of draws. Unlike a command buffer it can be executed again and
   again, in passes whose attachments match. */
typedef struct WGPURenderBundleImpl* WGPURenderBundle;
typedef struct WGPURenderBundleEncoderImpl* WGPURenderBundleEncoder;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;

/* ======================================================================================================
 * Enums: results and statuses
 * ==================================================================================================== */

typedef enum WGPUStatus {
  /* Success is 1 and zero is not a status at all, so compare with WGPUStatus_Success. Treating the
     value as a boolean would read Error (2) as true as well. */
  WGPUStatus_Success = 0x00000001,
  WGPUStatus_Error = 0x00000002,
  /* Forces the enum to at least 32 bits even where the compiler may choose a smaller type, because
     a shrunken enum would shift the fields after it in a struct. In C++ it also widens the range
     of values the enum may hold, so library values without a name here can be stored. The same
     entry in the other enums does the same job. */
  WGPUStatus_Force32 = 0x7FFFFFFF
} WGPUStatus;

typedef enum WGPUWaitStatus {
  /* This does not say which future finished: read the completed member of the wait entries. With
     several futures, more than one may be marked after a single call. */
  WGPUWaitStatus_Success = 0x00000001,   /* at least one future completed */
  /* The operations are still in flight after a timeout. Their callbacks can run later, so whatever
     the userdata pointers refer to must stay alive, which a local variable of a function that has
     returned does not. */
  WGPUWaitStatus_TimedOut = 0x00000002,  /* none completed within the timeout */
  WGPUWaitStatus_Error = 0x00000003,     /* e.g. a timed wait the instance was not created for */
  WGPUWaitStatus_Force32 = 0x7FFFFFFF
} WGPUWaitStatus;

typedef enum WGPURequestAdapterStatus {
  /* The callback receives its own reference to the adapter along with this status and must keep it
     or release it. */
  WGPURequestAdapterStatus_Success = 0x00000001,
  /* Sent when the instance goes away before the request is answered, so the callback still gets
     its chance to clean up what userdata points to. */
  WGPURequestAdapterStatus_CallbackCancelled = 0x00000002,
  /* The request was valid but no adapter fits the options, for example the asked backend is absent
     on the machine; Error covers a request that failed for another reason. */
  WGPURequestAdapterStatus_Unavailable = 0x00000003,
  WGPURequestAdapterStatus_Error = 0x00000004,
  /* Besides fixing the width, this serves as "not answered yet": AdapterRequest in the test
     helpers starts with it, so a callback that did not run is distinguishable from a real status. */
  WGPURequestAdapterStatus_Force32 = 0x7FFFFFFF
} WGPURequestAdapterStatus;

typedef enum WGPURequestDeviceStatus {
  WGPURequestDeviceStatus_Success = 0x00000001,
  WGPURequestDeviceStatus_CallbackCancelled = 0x00000002,
  /* Error is 3 here but 4 in WGPURequestAdapterStatus. The numbering differs from one status enum
     to the next, so a value must not be cast across them. */
  WGPURequestDeviceStatus_Error = 0x00000003,
  WGPURequestDeviceStatus_Force32 = 0x7FFFFFFF
} WGPURequestDeviceStatus;

typedef enum WGPUCreatePipelineAsyncStatus {
  WGPUCreatePipelineAsyncStatus_Success = 0x00000001,
  WGPUCreatePipelineAsyncStatus_CallbackCancelled = 0x00000002,
  /* The descriptor broke a rule, so trying again with the same one gives the same result.
     InternalError instead means the description was acceptable but the implementation could not
     build the pipeline. */
  WGPUCreatePipelineAsyncStatus_ValidationError = 0x00000003,
  WGPUCreatePipelineAsyncStatus_InternalError = 0x00000004,
  WGPUCreatePipelineAsyncStatus_Force32 = 0x7FFFFFFF
} WGPUCreatePipelineAsyncStatus;

typedef enum WGPUMapAsyncStatus {
  WGPUMapAsyncStatus_Success = 0x00000001,
  WGPUMapAsyncStatus_CallbackCancelled = 0x00000002,
  WGPUMapAsyncStatus_Error = 0x00000003,
  /* The mapping was given up before it completed, because the buffer was unmapped or destroyed
     meanwhile. No mapped range exists after this status. */
  WGPUMapAsyncStatus_Aborted = 0x00000004,
  WGPUMapAsyncStatus_Force32 = 0x7FFFFFFF
} WGPUMapAsyncStatus;

typedef enum WGPUQueueWorkDoneStatus {
  WGPUQueueWorkDoneStatus_Success = 0x00000001,
  WGPUQueueWorkDoneStatus_CallbackCancelled = 0x00000002,
  WGPUQueueWorkDoneStatus_Error = 0x00000003,
  WGPUQueueWorkDoneStatus_Force32 = 0x7FFFFFFF
} WGPUQueueWorkDoneStatus;

typedef enum WGPUPopErrorScopeStatus {
  /* Success says that the scope was popped, not that nothing went wrong in it. Look at the
     callback's WGPUErrorType too: NoError means the scope caught nothing. */
  WGPUPopErrorScopeStatus_Success = 0x00000001,
  WGPUPopErrorScopeStatus_CallbackCancelled = 0x00000002,
  /* The pop itself failed, typically because no scope was open, so the error type passed alongside
     carries no verdict on the earlier calls. */
  WGPUPopErrorScopeStatus_Error = 0x00000003,
  WGPUPopErrorScopeStatus_Force32 = 0x7FFFFFFF
} WGPUPopErrorScopeStatus;

typedef enum WGPUSurfaceGetCurrentTextureStatus {
  /* Two statuses mean success, so testing for this one alone would throw away a texture that can
     be drawn to. */
  WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 0x00000001,
  /* The texture can be rendered to and presented, but the configuration no longer fits the surface
     perfectly. Reconfiguring before a later frame restores the best match. */
  WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 0x00000002,
  WGPUSurfaceGetCurrentTextureStatus_Timeout = 0x00000003,
  /* The surface has changed, for example by a resize, and no longer matches its configuration.
     Call wgpuSurfaceConfigure again before asking for another texture. */
  WGPUSurfaceGetCurrentTextureStatus_Outdated = 0x00000004,
  /* Reconfiguring is not enough in this case: the surface object is lost and has to be created
     again from the window. */
  WGPUSurfaceGetCurrentTextureStatus_Lost = 0x00000005,
  WGPUSurfaceGetCurrentTextureStatus_Error = 0x00000006,
  WGPUSurfaceGetCurrentTextureStatus_Force32 = 0x7FFFFFFF
} WGPUSurfaceGetCurrentTextureStatus;

typedef enum WGPUErrorType {
  /* Passed to a pop callback when its scope stayed empty. It is 1 and not 0, so check for it by
     name. */
  WGPUErrorType_NoError = 0x00000001,
  WGPUErrorType_Validation = 0x00000002,
  WGPUErrorType_OutOfMemory = 0x00000003,
  WGPUErrorType_Internal = 0x00000004,
  WGPUErrorType_Unknown = 0x00000005,
  WGPUErrorType_Force32 = 0x7FFFFFFF
} WGPUErrorType;

typedef enum WGPUErrorFilter {
  /* Filters are numbered one below the error types they select: Validation is 1 here and 2 in
     WGPUErrorType. Casting one to the other compiles in C and picks the wrong kind. */
  WGPUErrorFilter_Validation = 0x00000001,
  WGPUErrorFilter_OutOfMemory = 0x00000002,
  WGPUErrorFilter_Internal = 0x00000003,
  WGPUErrorFilter_Force32 = 0x7FFFFFFF
} WGPUErrorFilter;

typedef enum WGPUDeviceLostReason {
  WGPUDeviceLostReason_Unknown = 0x00000001,
  /* The ordinary outcome of wgpuDeviceDestroy, so a lost-device handler should not treat this
     reason as a fault to recover from. */
  WGPUDeviceLostReason_Destroyed = 0x00000002,
  WGPUDeviceLostReason_CallbackCancelled = 0x00000003,
  /* The lost callback also runs for a device that could not be created, so it may arrive for a
     request whose own callback reports an error. */
  WGPUDeviceLostReason_FailedCreation = 0x00000004,
  WGPUDeviceLostReason_Force32 = 0x7FFFFFFF
} WGPUDeviceLostReason;

/* ======================================================================================================
 * Enums: instance, adapter, device
 * ==================================================================================================== */

typedef enum WGPUCallbackMode {
  /* Fires only inside wgpuInstanceWaitAny on the callback's future. */
  WGPUCallbackMode_WaitAnyOnly = 0x00000001,
  /* Fires inside wgpuInstanceWaitAny or wgpuInstanceProcessEvents. */
  WGPUCallbackMode_AllowProcessEvents = 0x00000002,
  /* May fire at any time, on any thread. */
  WGPUCallbackMode_AllowSpontaneous = 0x00000003,
  /* No mode has the value 0, so a zero-filled callback info is incomplete until mode is set. */
  WGPUCallbackMode_Force32 = 0x7FFFFFFF
} WGPUCallbackMode;

/* The tag is the sole means by which the library recognises a chained struct's real type. A tag
   that does not match the struct makes it read the memory with the wrong layout. */
typedef enum WGPUSType {
  WGPUSType_ShaderSourceSPIRV = 0x00000001,
  WGPUSType_ShaderSourceWGSL = 0x00000002,
  WGPUSType_RenderPassMaxDrawCount = 0x00000003,
  WGPUSType_SurfaceSourceMetalLayer = 0x00000004,
  WGPUSType_SurfaceSourceWindowsHWND = 0x00000005,
  WGPUSType_SurfaceSourceXlibWindow = 0x00000006,
  WGPUSType_SurfaceSourceWaylandSurface = 0x00000007,
  WGPUSType_SurfaceSourceAndroidNativeWindow = 0x00000008,
  WGPUSType_SurfaceSourceXCBWindow = 0x00000009,
  WGPUSType_SurfaceColorManagement = 0x0000000A,
  WGPUSType_RequestAdapterWebXROptions = 0x0000000B,
  WGPUSType_AdapterPropertiesSubgroups = 0x0000000C,
  /* The library's own extensions. */
  WGPUSType_DawnCacheDeviceDescriptor = 0x00050007,
  WGPUSType_Force32 = 0x7FFFFFFF
} WGPUSType;

typedef enum WGPUFeatureLevel {
  WGPUFeatureLevel_Undefined = 0x00000000,
  WGPUFeatureLevel_Compatibility = 0x00000001,
  WGPUFeatureLevel_Core = 0x00000002,
  /* The adapter request options carry this level; a zero-filled options struct leaves it Undefined
     and so takes the default. */
  WGPUFeatureLevel_Force32 = 0x7FFFFFFF
} WGPUFeatureLevel;

typedef enum WGPUPowerPreference {
  /* The preference is a hint: a machine with one GPU returns that one whichever value is given. */
  WGPUPowerPreference_Undefined = 0x00000000,
  WGPUPowerPreference_LowPower = 0x00000001,
  WGPUPowerPreference_HighPerformance = 0x00000002,
  WGPUPowerPreference_Force32 = 0x7FFFFFFF
} WGPUPowerPreference;

typedef enum WGPUBackendType {
  /* Leaves the choice of backend to the library. Naming a backend narrows the search, so a request
     can come back Unavailable on a machine that has adapters of another kind. */
  WGPUBackendType_Undefined = 0x00000000,
  WGPUBackendType_Null = 0x00000001,
  WGPUBackendType_WebGPU = 0x00000002,
  WGPUBackendType_D3D11 = 0x00000003,
  WGPUBackendType_D3D12 = 0x00000004,
  WGPUBackendType_Metal = 0x00000005,
  WGPUBackendType_Vulkan = 0x00000006,
  WGPUBackendType_OpenGL = 0x00000007,
  WGPUBackendType_OpenGLES = 0x00000008,
  WGPUBackendType_Force32 = 0x7FFFFFFF
} WGPUBackendType;

typedef enum WGPUAdapterType {
  WGPUAdapterType_DiscreteGPU = 0x00000001,
  WGPUAdapterType_IntegratedGPU = 0x00000002,
  /* A software renderer, such as the SwiftShader driver that the test helpers select on machines
     without a GPU. */
  WGPUAdapterType_CPU = 0x00000003,
  WGPUAdapterType_Unknown = 0x00000004,
  WGPUAdapterType_Force32 = 0x7FFFFFFF
} WGPUAdapterType;

/* The standard's optional features. The library reports further, library-specific values
 * (0x00050000 and up) in WGPUSupportedFeatures; those are not named here. */
typedef enum WGPUFeatureName {
  /* A feature reported by the adapter is not active by itself. It has to be listed in
     requiredFeatures when the device is requested, and listing one the adapter lacks makes the
     request fail. */
  WGPUFeatureName_DepthClipControl = 0x00000001,
  /* Needed before a texture can use WGPUTextureFormat_Depth32FloatStencil8; the plain Depth32Float
     format needs no feature. */
  WGPUFeatureName_Depth32FloatStencil8 = 0x00000002,
  WGPUFeatureName_TimestampQuery = 0x00000003,
  WGPUFeatureName_TextureCompressionBC = 0x00000004,
  /* Extends the BC formats to 3D textures. Request it together with TextureCompressionBC, which is
     the feature that provides the formats themselves. */
  WGPUFeatureName_TextureCompressionBCSliced3D = 0x00000005,
  WGPUFeatureName_TextureCompressionETC2 = 0x00000006,
  WGPUFeatureName_TextureCompressionASTC = 0x00000007,
  WGPUFeatureName_TextureCompressionASTCSliced3D = 0x00000008,
  /* Without it, an indirect draw whose arguments hold a nonzero firstInstance does not work,
     although a direct draw may use one freely. */
  WGPUFeatureName_IndirectFirstInstance = 0x00000009,
  WGPUFeatureName_ShaderF16 = 0x0000000A,
  WGPUFeatureName_RG11B10UfloatRenderable = 0x0000000B,
  WGPUFeatureName_BGRA8UnormStorage = 0x0000000C,
  /* Without it, 32-bit float textures are bound as UnfilterableFloat and read with a non-filtering
     sampler or by direct texel loads. */
  WGPUFeatureName_Float32Filterable = 0x0000000D,
  WGPUFeatureName_Float32Blendable = 0x0000000E,
  WGPUFeatureName_ClipDistances = 0x0000000F,
  WGPUFeatureName_DualSourceBlending = 0x00000010,
  WGPUFeatureName_Subgroups = 0x00000011,
  WGPUFeatureName_CoreFeaturesAndLimits = 0x00000012,
  WGPUFeatureName_Force32 = 0x7FFFFFFF
} WGPUFeatureName;

/* ======================================================================================================
 * Enums: buffers, textures, samplers
 * ==================================================================================================== */

typedef enum WGPUBufferMapState {
  WGPUBufferMapState_Unmapped = 0x00000001,
  /* The state between wgpuBufferMapAsync and its callback. The buffer already counts as
     unavailable to the GPU, so a submission that uses it is an error in this state as well as in
     Mapped. */
  WGPUBufferMapState_Pending = 0x00000002,
  WGPUBufferMapState_Mapped = 0x00000003,
  WGPUBufferMapState_Force32 = 0x7FFFFFFF
} WGPUBufferMapState;

typedef enum WGPUTextureDimension {
  /* Zero takes the default, 2D, so a zero-filled texture descriptor need not set the dimension for
     the common case. */
  WGPUTextureDimension_Undefined = 0x00000000,
  WGPUTextureDimension_1D = 0x00000001,
  WGPUTextureDimension_2D = 0x00000002,
  WGPUTextureDimension_3D = 0x00000003,
  WGPUTextureDimension_Force32 = 0x7FFFFFFF
} WGPUTextureDimension;

typedef enum WGPUTextureViewDimension {
  /* With Undefined the view's dimension is derived from the texture, for example 2D for a 2D
     texture with one layer and 2DArray for one with several. */
  WGPUTextureViewDimension_Undefined = 0x00000000,
  WGPUTextureViewDimension_1D = 0x00000001,
  WGPUTextureViewDimension_2D = 0x00000002,
  WGPUTextureViewDimension_2DArray = 0x00000003,
  /* A cube view covers exactly 6 array layers, one per face; a cube array covers a multiple of 6,
     so 12 layers make two cubes. */
  WGPUTextureViewDimension_Cube = 0x00000004,
  WGPUTextureViewDimension_CubeArray = 0x00000005,
  /* Numbered 6 here while WGPUTextureDimension_3D is 3. The enums agree on 1D and 2D, so a cast
     between them seems to work until a 3D texture arrives. */
  WGPUTextureViewDimension_3D = 0x00000006,
  WGPUTextureViewDimension_Force32 = 0x7FFFFFFF
} WGPUTextureViewDimension;

typedef enum WGPUTextureAspect {
  /* Zero takes All. For a combined depth-stencil texture that covers both aspects, so copying one
     of them to a buffer or sampling it needs DepthOnly or StencilOnly. */
  WGPUTextureAspect_Undefined = 0x00000000,
  WGPUTextureAspect_All = 0x00000001,
  WGPUTextureAspect_StencilOnly = 0x00000002,
  WGPUTextureAspect_DepthOnly = 0x00000003,
  WGPUTextureAspect_Force32 = 0x7FFFFFFF
} WGPUTextureAspect;

typedef enum WGPUTextureFormat {
  /* In a view descriptor this takes over the texture's own format; a texture itself cannot be
     created with it. In WGPURenderBundleEncoderDescriptor it means that no depth-stencil
     attachment exists. */
  WGPUTextureFormat_Undefined = 0x00000000,
  WGPUTextureFormat_R8Unorm = 0x00000001,
  WGPUTextureFormat_R8Snorm = 0x00000002,
  WGPUTextureFormat_R8Uint = 0x00000003,
  WGPUTextureFormat_R8Sint = 0x00000004,
  WGPUTextureFormat_R16Uint = 0x00000005,
  WGPUTextureFormat_R16Sint = 0x00000006,
  WGPUTextureFormat_R16Float = 0x00000007,
  WGPUTextureFormat_RG8Unorm = 0x00000008,
  WGPUTextureFormat_RG8Snorm = 0x00000009,
  WGPUTextureFormat_RG8Uint = 0x0000000A,
  WGPUTextureFormat_RG8Sint = 0x0000000B,
  WGPUTextureFormat_R32Float = 0x0000000C,
  WGPUTextureFormat_R32Uint = 0x0000000D,
  WGPUTextureFormat_R32Sint = 0x0000000E,
  WGPUTextureFormat_RG16Uint = 0x0000000F,
  WGPUTextureFormat_RG16Sint = 0x00000010,
  WGPUTextureFormat_RG16Float = 0x00000011,
  WGPUTextureFormat_RGBA8Unorm = 0x00000012,
  /* Holds the same bytes as RGBA8Unorm but converts between sRGB and linear when sampled or
     rendered to. A copy moves the stored bytes unconverted, so read-back yields sRGB-encoded
     values. */
  WGPUTextureFormat_RGBA8UnormSrgb = 0x00000013,
  WGPUTextureFormat_RGBA8Snorm = 0x00000014,
  WGPUTextureFormat_RGBA8Uint = 0x00000015,
  WGPUTextureFormat_RGBA8Sint = 0x00000016,
  /* Same size as RGBA8 but with blue first in memory: opaque red is the bytes 0, 0, 255, 255 here
     and 255, 0, 0, 255 in RGBA8Unorm. */
  WGPUTextureFormat_BGRA8Unorm = 0x00000017,
  WGPUTextureFormat_BGRA8UnormSrgb = 0x00000018,
  WGPUTextureFormat_RGB10A2Uint = 0x00000019,
  WGPUTextureFormat_RGB10A2Unorm = 0x0000001A,
  WGPUTextureFormat_RG11B10Ufloat = 0x0000001B,
  WGPUTextureFormat_RGB9E5Ufloat = 0x0000001C,
  WGPUTextureFormat_RG32Float = 0x0000001D,
  WGPUTextureFormat_RG32Uint = 0x0000001E,
  WGPUTextureFormat_RG32Sint = 0x0000001F,
  WGPUTextureFormat_RGBA16Uint = 0x00000020,
  WGPUTextureFormat_RGBA16Sint = 0x00000021,
  WGPUTextureFormat_RGBA16Float = 0x00000022,
  WGPUTextureFormat_RGBA32Float = 0x00000023,
  WGPUTextureFormat_RGBA32Uint = 0x00000024,
  WGPUTextureFormat_RGBA32Sint = 0x00000025,
  WGPUTextureFormat_Stencil8 = 0x00000026,
  WGPUTextureFormat_Depth16Unorm = 0x00000027,
  /* The implementation chooses how this format is stored, so its depth cannot be copied to or from
     a buffer. Use Depth16Unorm or Depth32Float where the values have to be read back. */
  WGPUTextureFormat_Depth24Plus = 0x00000028,
  WGPUTextureFormat_Depth24PlusStencil8 = 0x00000029,
  WGPUTextureFormat_Depth32Float = 0x0000002A,
  WGPUTextureFormat_Depth32FloatStencil8 = 0x0000002B,
  /* The BC formats store 4x4-texel blocks, so a row in a copy layout is a row of blocks. A BC1
     block takes 8 bytes: a texture 256 texels wide has 64 blocks per row, which is 512 bytes. The
     width and height of a BC texture must be multiples of 4. */
  WGPUTextureFormat_BC1RGBAUnorm = 0x0000002C,
  WGPUTextureFormat_BC1RGBAUnormSrgb = 0x0000002D,
  WGPUTextureFormat_BC2RGBAUnorm = 0x0000002E,
  WGPUTextureFormat_BC2RGBAUnormSrgb = 0x0000002F,
  WGPUTextureFormat_BC3RGBAUnorm = 0x00000030,
  WGPUTextureFormat_BC3RGBAUnormSrgb = 0x00000031,
  WGPUTextureFormat_BC4RUnorm = 0x00000032,
  WGPUTextureFormat_BC4RSnorm = 0x00000033,
  WGPUTextureFormat_BC5RGUnorm = 0x00000034,
  WGPUTextureFormat_BC5RGSnorm = 0x00000035,
  WGPUTextureFormat_BC6HRGBUfloat = 0x00000036,
  WGPUTextureFormat_BC6HRGBFloat = 0x00000037,
  WGPUTextureFormat_BC7RGBAUnorm = 0x00000038,
  WGPUTextureFormat_BC7RGBAUnormSrgb = 0x00000039,
  /* ETC2 and EAC blocks are 4x4 texels like BC, but need their own feature. Many GPUs offer just
     one of the families, so assets require a format chosen per adapter. */
  WGPUTextureFormat_ETC2RGB8Unorm = 0x0000003A,
  WGPUTextureFormat_ETC2RGB8UnormSrgb = 0x0000003B,
  WGPUTextureFormat_ETC2RGB8A1Unorm = 0x0000003C,
  WGPUTextureFormat_ETC2RGB8A1UnormSrgb = 0x0000003D,
  WGPUTextureFormat_ETC2RGBA8Unorm = 0x0000003E,
  WGPUTextureFormat_ETC2RGBA8UnormSrgb = 0x0000003F,
  WGPUTextureFormat_EACR11Unorm = 0x00000040,
  WGPUTextureFormat_EACR11Snorm = 0x00000041,
  WGPUTextureFormat_EACRG11Unorm = 0x00000042,
  WGPUTextureFormat_EACRG11Snorm = 0x00000043,
  /* An ASTC block takes 16 bytes whatever its footprint, and the name gives the footprint in
     texels. A row 256 texels wide takes 64 * 16 = 1024 bytes in 4x4 blocks and 32 * 16 = 512 bytes
     in 8x8 blocks. */
  WGPUTextureFormat_ASTC4x4Unorm = 0x00000044,
  WGPUTextureFormat_ASTC4x4UnormSrgb = 0x00000045,
  WGPUTextureFormat_ASTC5x4Unorm = 0x00000046,
  WGPUTextureFormat_ASTC5x4UnormSrgb = 0x00000047,
  WGPUTextureFormat_ASTC5x5Unorm = 0x00000048,
  WGPUTextureFormat_ASTC5x5UnormSrgb = 0x00000049,
  WGPUTextureFormat_ASTC6x5Unorm = 0x0000004A,
  WGPUTextureFormat_ASTC6x5UnormSrgb = 0x0000004B,
  WGPUTextureFormat_ASTC6x6Unorm = 0x0000004C,
  WGPUTextureFormat_ASTC6x6UnormSrgb = 0x0000004D,
  WGPUTextureFormat_ASTC8x5Unorm = 0x0000004E,
  WGPUTextureFormat_ASTC8x5UnormSrgb = 0x0000004F,
  WGPUTextureFormat_ASTC8x6Unorm = 0x00000050,
  WGPUTextureFormat_ASTC8x6UnormSrgb = 0x00000051,
  WGPUTextureFormat_ASTC8x8Unorm = 0x00000052,
  WGPUTextureFormat_ASTC8x8UnormSrgb = 0x00000053,
  WGPUTextureFormat_ASTC10x5Unorm = 0x00000054,
  WGPUTextureFormat_ASTC10x5UnormSrgb = 0x00000055,
  WGPUTextureFormat_ASTC10x6Unorm = 0x00000056,
  WGPUTextureFormat_ASTC10x6UnormSrgb = 0x00000057,
  WGPUTextureFormat_ASTC10x8Unorm = 0x00000058,
  WGPUTextureFormat_ASTC10x8UnormSrgb = 0x00000059,
  WGPUTextureFormat_ASTC10x10Unorm = 0x0000005A,
  WGPUTextureFormat_ASTC10x10UnormSrgb = 0x0000005B,
  WGPUTextureFormat_ASTC12x10Unorm = 0x0000005C,
  WGPUTextureFormat_ASTC12x10UnormSrgb = 0x0000005D,
  WGPUTextureFormat_ASTC12x12Unorm = 0x0000005E,
  WGPUTextureFormat_ASTC12x12UnormSrgb = 0x0000005F,
  WGPUTextureFormat_Force32 = 0x7FFFFFFF
} WGPUTextureFormat;

typedef enum WGPUQueryType {
  /* Occlusion queries are written inside a render pass through its occlusionQuerySet, whereas
     timestamps are written at pass boundaries. Both kinds resolve to 8 bytes per query. */
  WGPUQueryType_Occlusion = 0x00000001,
  /* Needs the TimestampQuery feature. Use the difference of two values, since a single timestamp
     has no fixed starting point. */
  WGPUQueryType_Timestamp = 0x00000002,
  WGPUQueryType_Force32 = 0x7FFFFFFF
} WGPUQueryType;

typedef enum WGPUAddressMode {
  /* Zero takes ClampToEdge, so a zero-filled sampler does not tile. */
  WGPUAddressMode_Undefined = 0x00000000,
  WGPUAddressMode_ClampToEdge = 0x00000001,
  WGPUAddressMode_Repeat = 0x00000002,
  WGPUAddressMode_MirrorRepeat = 0x00000003,
  WGPUAddressMode_Force32 = 0x7FFFFFFF
} WGPUAddressMode;

typedef enum WGPUFilterMode {
  /* Zero takes Nearest for magnification, minification and mipmaps alike; smooth sampling has to
     be asked for in each of the three fields. */
  WGPUFilterMode_Undefined = 0x00000000,
  WGPUFilterMode_Nearest = 0x00000001,
  WGPUFilterMode_Linear = 0x00000002,
  WGPUFilterMode_Force32 = 0x7FFFFFFF
} WGPUFilterMode;

typedef enum WGPUMipmapFilterMode {
  WGPUMipmapFilterMode_Undefined = 0x00000000,
  WGPUMipmapFilterMode_Nearest = 0x00000001,
  WGPUMipmapFilterMode_Linear = 0x00000002,
  WGPUMipmapFilterMode_Force32 = 0x7FFFFFFF
} WGPUMipmapFilterMode;

typedef enum WGPUCompareFunction {
  /* In a sampler this makes an ordinary sampler, while any real function, Always included, turns
     it into a comparison sampler that must be bound as Comparison. */
  WGPUCompareFunction_Undefined = 0x00000000,
  WGPUCompareFunction_Never = 0x00000001,
  WGPUCompareFunction_Less = 0x00000002,
  WGPUCompareFunction_Equal = 0x00000003,
  WGPUCompareFunction_LessEqual = 0x00000004,
  WGPUCompareFunction_Greater = 0x00000005,
  WGPUCompareFunction_NotEqual = 0x00000006,
  WGPUCompareFunction_GreaterEqual = 0x00000007,
  WGPUCompareFunction_Always = 0x00000008,
  WGPUCompareFunction_Force32 = 0x7FFFFFFF
} WGPUCompareFunction;

/* ======================================================================================================
 * Enums: bindings
 * In the binding-layout enums, zero (BindingNotUsed) marks the member of a WGPUBindGroupLayoutEntry that
 * the entry does not use; Undefined takes the standard's default.
 * ==================================================================================================== */

typedef enum WGPUBufferBindingType {
  WGPUBufferBindingType_BindingNotUsed = 0x00000000,
  /* Undefined is 1 in the binding-layout enums, as 0 is taken by BindingNotUsed. Setting it marks
     the member as used and takes the default, a uniform buffer. */
  WGPUBufferBindingType_Undefined = 0x00000001,
  WGPUBufferBindingType_Uniform = 0x00000002,
  WGPUBufferBindingType_Storage = 0x00000003,
  WGPUBufferBindingType_ReadOnlyStorage = 0x00000004,
  WGPUBufferBindingType_Force32 = 0x7FFFFFFF
} WGPUBufferBindingType;

typedef enum WGPUSamplerBindingType {
  WGPUSamplerBindingType_BindingNotUsed = 0x00000000,
  WGPUSamplerBindingType_Undefined = 0x00000001,
  /* The kind must agree with the sampler that is bound: one with a Linear filter cannot go into a
     NonFiltering slot. A Filtering slot in turn cannot be used to sample an UnfilterableFloat
     texture. */
  WGPUSamplerBindingType_Filtering = 0x00000002,
  WGPUSamplerBindingType_NonFiltering = 0x00000003,
  WGPUSamplerBindingType_Comparison = 0x00000004,
  WGPUSamplerBindingType_Force32 = 0x7FFFFFFF
} WGPUSamplerBindingType;

typedef enum WGPUTextureSampleType {
  WGPUTextureSampleType_BindingNotUsed = 0x00000000,
  WGPUTextureSampleType_Undefined = 0x00000001,
  /* Promises that the texture can be filtered, so an R32Float view is refused here unless the
     Float32Filterable feature is enabled; UnfilterableFloat accepts it. */
  WGPUTextureSampleType_Float = 0x00000002,
  WGPUTextureSampleType_UnfilterableFloat = 0x00000003,
  WGPUTextureSampleType_Depth = 0x00000004,
  WGPUTextureSampleType_Sint = 0x00000005,
  WGPUTextureSampleType_Uint = 0x00000006,
  WGPUTextureSampleType_Force32 = 0x7FFFFFFF
} WGPUTextureSampleType;

typedef enum WGPUStorageTextureAccess {
  WGPUStorageTextureAccess_BindingNotUsed = 0x00000000,
  /* Takes the default, write-only access. The shader's own declaration of the texture has to state
     the same access. */
  WGPUStorageTextureAccess_Undefined = 0x00000001,
  WGPUStorageTextureAccess_WriteOnly = 0x00000002,
  WGPUStorageTextureAccess_ReadOnly = 0x00000003,
  WGPUStorageTextureAccess_ReadWrite = 0x00000004,
  WGPUStorageTextureAccess_Force32 = 0x7FFFFFFF
} WGPUStorageTextureAccess;

/* ======================================================================================================
 * Enums: pipeline state
 * ==================================================================================================== */

typedef enum WGPUOptionalBool {
  /* Zero is an explicit False in this enum, unlike the enums where zero means "not set". A
     zero-filled depth-stencil state therefore says "do not write depth" and does not leave the
     question open. */
  WGPUOptionalBool_False = 0x00000000,
  WGPUOptionalBool_True = 0x00000001,
  WGPUOptionalBool_Undefined = 0x00000002,
  WGPUOptionalBool_Force32 = 0x7FFFFFFF
} WGPUOptionalBool;

typedef enum WGPUVertexStepMode {
  WGPUVertexStepMode_Undefined = 0x00000000,
  WGPUVertexStepMode_Vertex = 0x00000001,
  WGPUVertexStepMode_Instance = 0x00000002,
  WGPUVertexStepMode_Force32 = 0x7FFFFFFF
} WGPUVertexStepMode;

typedef enum WGPUVertexFormat {
  /* The numbering starts at 1 and has no Undefined entry, so a vertex attribute with its format
     left at zero is invalid and does not fall back to a default. */
  WGPUVertexFormat_Uint8 = 0x00000001,
  WGPUVertexFormat_Uint8x2 = 0x00000002,
  WGPUVertexFormat_Uint8x4 = 0x00000003,
  WGPUVertexFormat_Sint8 = 0x00000004,
  WGPUVertexFormat_Sint8x2 = 0x00000005,
  WGPUVertexFormat_Sint8x4 = 0x00000006,
  WGPUVertexFormat_Unorm8 = 0x00000007,
  WGPUVertexFormat_Unorm8x2 = 0x00000008,
  /* Four bytes that the shader sees as floats from 0 to 1: 255 becomes 1.0 and 51 becomes 0.2. The
     Uint8x4 format delivers the same bytes as integers instead. */
  WGPUVertexFormat_Unorm8x4 = 0x00000009,
  WGPUVertexFormat_Snorm8 = 0x0000000A,
  WGPUVertexFormat_Snorm8x2 = 0x0000000B,
  WGPUVertexFormat_Snorm8x4 = 0x0000000C,
  WGPUVertexFormat_Uint16 = 0x0000000D,
  WGPUVertexFormat_Uint16x2 = 0x0000000E,
  WGPUVertexFormat_Uint16x4 = 0x0000000F,
  WGPUVertexFormat_Sint16 = 0x00000010,
  WGPUVertexFormat_Sint16x2 = 0x00000011,
  WGPUVertexFormat_Sint16x4 = 0x00000012,
  WGPUVertexFormat_Unorm16 = 0x00000013,
  WGPUVertexFormat_Unorm16x2 = 0x00000014,
  WGPUVertexFormat_Unorm16x4 = 0x00000015,
  WGPUVertexFormat_Snorm16 = 0x00000016,
  WGPUVertexFormat_Snorm16x2 = 0x00000017,
  WGPUVertexFormat_Snorm16x4 = 0x00000018,
  WGPUVertexFormat_Float16 = 0x00000019,
  WGPUVertexFormat_Float16x2 = 0x0000001A,
  WGPUVertexFormat_Float16x4 = 0x0000001B,
  WGPUVertexFormat_Float32 = 0x0000001C,
  WGPUVertexFormat_Float32x2 = 0x0000001D,
  WGPUVertexFormat_Float32x3 = 0x0000001E,
  WGPUVertexFormat_Float32x4 = 0x0000001F,
  WGPUVertexFormat_Uint32 = 0x00000020,
  WGPUVertexFormat_Uint32x2 = 0x00000021,
  WGPUVertexFormat_Uint32x3 = 0x00000022,
  WGPUVertexFormat_Uint32x4 = 0x00000023,
  WGPUVertexFormat_Sint32 = 0x00000024,
  WGPUVertexFormat_Sint32x2 = 0x00000025,
  WGPUVertexFormat_Sint32x3 = 0x00000026,
  WGPUVertexFormat_Sint32x4 = 0x00000027,
  /* Four components packed into 4 bytes, three of 10 bits and one of 2, so the last can take just
     the values 0, 1/3, 2/3 and 1. */
  WGPUVertexFormat_Unorm10_10_10_2 = 0x00000028,
  WGPUVertexFormat_Unorm8x4BGRA = 0x00000029,
  WGPUVertexFormat_Force32 = 0x7FFFFFFF
} WGPUVertexFormat;

typedef enum WGPUPrimitiveTopology {
  /* Zero takes TriangleList. */
  WGPUPrimitiveTopology_Undefined = 0x00000000,
  WGPUPrimitiveTopology_PointList = 0x00000001,
  WGPUPrimitiveTopology_LineList = 0x00000002,
  WGPUPrimitiveTopology_LineStrip = 0x00000003,
  WGPUPrimitiveTopology_TriangleList = 0x00000004,
  WGPUPrimitiveTopology_TriangleStrip = 0x00000005,
  WGPUPrimitiveTopology_Force32 = 0x7FFFFFFF
} WGPUPrimitiveTopology;

typedef enum WGPUIndexFormat {
  /* Has a meaning of its own in stripIndexFormat: the pipeline is not tied to an index format. An
     indexed draw with a strip topology needs the real format there, because it decides which index
     value restarts the strip. */
  WGPUIndexFormat_Undefined = 0x00000000,
  WGPUIndexFormat_Uint16 = 0x00000001,
  WGPUIndexFormat_Uint32 = 0x00000002,
  WGPUIndexFormat_Force32 = 0x7FFFFFFF
} WGPUIndexFormat;

typedef enum WGPUFrontFace {
  /* Zero takes counter-clockwise. The setting matters for culling and for the choice between
     stencilFront and stencilBack. */
  WGPUFrontFace_Undefined = 0x00000000,
  WGPUFrontFace_CCW = 0x00000001,
  WGPUFrontFace_CW = 0x00000002,
  WGPUFrontFace_Force32 = 0x7FFFFFFF
} WGPUFrontFace;

typedef enum WGPUCullMode {
  /* Zero takes None, so both sides of a triangle are drawn unless culling is requested. */
  WGPUCullMode_Undefined = 0x00000000,
  WGPUCullMode_None = 0x00000001,
  WGPUCullMode_Front = 0x00000002,
  WGPUCullMode_Back = 0x00000003,
  WGPUCullMode_Force32 = 0x7FFFFFFF
} WGPUCullMode;

typedef enum WGPUStencilOperation {
  /* Zero takes Keep, so a zero-filled face state leaves the stencil buffer unchanged. */
  WGPUStencilOperation_Undefined = 0x00000000,
  WGPUStencilOperation_Keep = 0x00000001,
  WGPUStencilOperation_Zero = 0x00000002,
  WGPUStencilOperation_Replace = 0x00000003,
  WGPUStencilOperation_Invert = 0x00000004,
  WGPUStencilOperation_IncrementClamp = 0x00000005,
  WGPUStencilOperation_DecrementClamp = 0x00000006,
  /* Clamp and wrap differ at the ends of the 8-bit range: from 255, IncrementClamp stays at 255
     and IncrementWrap goes to 0; from 0, DecrementClamp stays at 0 and DecrementWrap goes to 255. */
  WGPUStencilOperation_IncrementWrap = 0x00000007,
  WGPUStencilOperation_DecrementWrap = 0x00000008,
  WGPUStencilOperation_Force32 = 0x7FFFFFFF
} WGPUStencilOperation;

typedef enum WGPUBlendOperation {
  WGPUBlendOperation_Undefined = 0x00000000,
  WGPUBlendOperation_Add = 0x00000001,
  WGPUBlendOperation_Subtract = 0x00000002,
  WGPUBlendOperation_ReverseSubtract = 0x00000003,
  /* Min and Max compare the unscaled colours, so the factors have no effect and both must be One.
     Zero-filled factors do not satisfy this, because an undefined destination factor means Zero. */
  WGPUBlendOperation_Min = 0x00000004,
  WGPUBlendOperation_Max = 0x00000005,
  WGPUBlendOperation_Force32 = 0x7FFFFFFF
} WGPUBlendOperation;

typedef enum WGPUBlendFactor {
  /* The default depends on the field: One for srcFactor and Zero for dstFactor. Together with the
     default Add, a zero-filled blend component replaces the destination. */
  WGPUBlendFactor_Undefined = 0x00000000,
  WGPUBlendFactor_Zero = 0x00000001,
  WGPUBlendFactor_One = 0x00000002,
  WGPUBlendFactor_Src = 0x00000003,
  WGPUBlendFactor_OneMinusSrc = 0x00000004,
  WGPUBlendFactor_SrcAlpha = 0x00000005,
  /* Paired with One as source factor for premultiplied colours, or with SrcAlpha for straight
     ones. With straight colour 0.8, alpha 0.25 and destination 0.4, the result is 0.8 * 0.25 + 0.4
     * 0.75 = 0.5. */
  WGPUBlendFactor_OneMinusSrcAlpha = 0x00000006,
  WGPUBlendFactor_Dst = 0x00000007,
  WGPUBlendFactor_OneMinusDst = 0x00000008,
  WGPUBlendFactor_DstAlpha = 0x00000009,
  WGPUBlendFactor_OneMinusDstAlpha = 0x0000000A,
  WGPUBlendFactor_SrcAlphaSaturated = 0x0000000B,
  WGPUBlendFactor_Constant = 0x0000000C,
  WGPUBlendFactor_OneMinusConstant = 0x0000000D,
  /* The four Src1 factors read a second colour output of the fragment shader and need the
     DualSourceBlending feature. */
  WGPUBlendFactor_Src1 = 0x0000000E,
  WGPUBlendFactor_OneMinusSrc1 = 0x0000000F,
  WGPUBlendFactor_Src1Alpha = 0x00000010,
  WGPUBlendFactor_OneMinusSrc1Alpha = 0x00000011,
  WGPUBlendFactor_Force32 = 0x7FFFFFFF
} WGPUBlendFactor;

/* ======================================================================================================
 * Enums: render passes and surfaces
 * ==================================================================================================== */

typedef enum WGPULoadOp {
  /* Not a default: a colour attachment with a view must name its operation. For depth-stencil
     attachments it is the required value for an aspect that the format lacks or that is read-only. */
  WGPULoadOp_Undefined = 0x00000000,
  WGPULoadOp_Load = 0x00000001,
  WGPULoadOp_Clear = 0x00000002,
  WGPULoadOp_Force32 = 0x7FFFFFFF
} WGPULoadOp;

typedef enum WGPUStoreOp {
  WGPUStoreOp_Undefined = 0x00000000,
  WGPUStoreOp_Store = 0x00000001,
  /* The contents are gone after the pass. It suits depth buffers and multisampled targets that are
     resolved in the pass, while a texture that is read back or sampled later needs Store. */
  WGPUStoreOp_Discard = 0x00000002,
  WGPUStoreOp_Force32 = 0x7FFFFFFF
} WGPUStoreOp;

typedef enum WGPUPresentMode {
  /* Zero takes the default, Fifo, which every surface supports. Check the other modes against
     WGPUSurfaceCapabilities before using them. */
  WGPUPresentMode_Undefined = 0x00000000,
  WGPUPresentMode_Fifo = 0x00000001,
  WGPUPresentMode_FifoRelaxed = 0x00000002,
  /* Does not wait for the display's refresh, so tearing can show. Mailbox also avoids blocking on
     the display but swaps whole images at the refresh. */
  WGPUPresentMode_Immediate = 0x00000003,
  WGPUPresentMode_Mailbox = 0x00000004,
  WGPUPresentMode_Force32 = 0x7FFFFFFF
} WGPUPresentMode;

typedef enum WGPUCompositeAlphaMode {
  /* Zero is a real choice here: the library picks a mode that the surface supports. */
  WGPUCompositeAlphaMode_Auto = 0x00000000,
  WGPUCompositeAlphaMode_Opaque = 0x00000001,
  WGPUCompositeAlphaMode_Premultiplied = 0x00000002,
  WGPUCompositeAlphaMode_Unpremultiplied = 0x00000003,
  WGPUCompositeAlphaMode_Inherit = 0x00000004,
  WGPUCompositeAlphaMode_Force32 = 0x7FFFFFFF
} WGPUCompositeAlphaMode;

/* ======================================================================================================
 * Bit flags (64-bit)
 * ==================================================================================================== */

typedef WGPUFlags WGPUBufferUsage;
/* The flags are static objects and not macros, so each translation unit has its own copy. In C
   they are not constant expressions and cannot be case labels or initialise another static object. */
static const WGPUBufferUsage WGPUBufferUsage_None = 0x0000000000000000;
/* A buffer that can be mapped for reading may be combined with CopyDst and no other usage, giving
   0x1 | 0x8 = 0x9. Results from a storage or render step must therefore be copied into such a
   buffer before mapping. */
static const WGPUBufferUsage WGPUBufferUsage_MapRead = 0x0000000000000001;
/* The counterpart for uploads: it goes together with CopySrc alone, 0x2 | 0x4 = 0x6. */
static const WGPUBufferUsage WGPUBufferUsage_MapWrite = 0x0000000000000002;
static const WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x0000000000000004;
/* Also required for wgpuQueueWriteBuffer and wgpuCommandEncoderClearBuffer, not just as the target
   of a recorded copy. */
static const WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x0000000000000008;
static const WGPUBufferUsage WGPUBufferUsage_Index = 0x0000000000000010;
static const WGPUBufferUsage WGPUBufferUsage_Vertex = 0x0000000000000020;
static const WGPUBufferUsage WGPUBufferUsage_Uniform = 0x0000000000000040;
static const WGPUBufferUsage WGPUBufferUsage_Storage = 0x0000000000000080;
static const WGPUBufferUsage WGPUBufferUsage_Indirect = 0x0000000000000100;
static const WGPUBufferUsage WGPUBufferUsage_QueryResolve = 0x0000000000000200;

typedef WGPUFlags WGPUTextureUsage;
static const WGPUTextureUsage WGPUTextureUsage_None = 0x0000000000000000;
/* Texture and buffer flags share names but not values: CopySrc is 0x1 here and 0x4 for buffers.
   Both types are the same integer, so a mix-up compiles; this value in a buffer descriptor means
   MapRead. */
static const WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x0000000000000001;
static const WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x0000000000000002;
static const WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x0000000000000004;
static const WGPUTextureUsage WGPUTextureUsage_StorageBinding = 0x0000000000000008;
static const WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x0000000000000010;
/* Library extension: an attachment whose contents never leave the render pass. */
static const WGPUTextureUsage WGPUTextureUsage_TransientAttachment = 0x0000000000000020;

typedef WGPUFlags WGPUMapMode;
static const WGPUMapMode WGPUMapMode_None = 0x0000000000000000;
/* Must match the usage the buffer was created with, MapRead here and MapWrite for the other mode.
   One mapping uses one of the two, not both. */
static const WGPUMapMode WGPUMapMode_Read = 0x0000000000000001;
static const WGPUMapMode WGPUMapMode_Write = 0x0000000000000002;

typedef WGPUFlags WGPUShaderStage;
static const WGPUShaderStage WGPUShaderStage_None = 0x0000000000000000;
/* Combined with | in a layout entry's visibility: a uniform buffer read in both render stages has
   0x1 | 0x2 = 0x3. A stage that is left out cannot use the binding. */
static const WGPUShaderStage WGPUShaderStage_Vertex = 0x0000000000000001;
static const WGPUShaderStage WGPUShaderStage_Fragment = 0x0000000000000002;
static const WGPUShaderStage WGPUShaderStage_Compute = 0x0000000000000004;

typedef WGPUFlags WGPUColorWriteMask;
/* Zero writes no channel, so a colour target whose writeMask is left zero-filled produces no
   output and reports no error. */
static const WGPUColorWriteMask WGPUColorWriteMask_None = 0x0000000000000000;
static const WGPUColorWriteMask WGPUColorWriteMask_Red = 0x0000000000000001;
static const WGPUColorWriteMask WGPUColorWriteMask_Green = 0x0000000000000002;
static const WGPUColorWriteMask WGPUColorWriteMask_Blue = 0x0000000000000004;
static const WGPUColorWriteMask WGPUColorWriteMask_Alpha = 0x0000000000000008;
/* The union of the four channels: 1 | 2 | 4 | 8 = 0xF. */
static const WGPUColorWriteMask WGPUColorWriteMask_All = 0x000000000000000F;

/* ======================================================================================================
 * Chaining, futures and callbacks
 * ==================================================================================================== */

typedef struct WGPUChainedStruct {
  /* Links extensions into a singly linked list ended by NULL. The caller owns the nodes, and they
     must stay valid for the call that is given the list. */
  struct WGPUChainedStruct* WGPU_NULLABLE next;
  /* Set this before linking the struct. The tag identifies what surrounds the header, as in
     WGPUShaderSourceWGSL, where the source text follows the chain member. */
  WGPUSType sType;
} WGPUChainedStruct;

/* Names one asynchronous operation, for wgpuInstanceWaitAny. An id of 0 is no operation. */
typedef struct WGPUFuture {
  /* A plain number with no reference count, so futures are copied freely and need no release. */
  uint64_t id;
} WGPUFuture;

/* Both input and output: the caller fills in the future and the wait sets completed. The array
   therefore has to be writable and stay in place during the call. */
typedef struct WGPUFutureWaitInfo {
  WGPUFuture future;
  WGPUBool completed; /* set by wgpuInstanceWaitAny */
} WGPUFutureWaitInfo;

/* Every callback carries two caller-chosen pointers, passed back unchanged. A message view is valid
 * only for the duration of the call. */
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter WGPU_NULLABLE adapter,
                                           WGPUStringView message, void* WGPU_NULLABLE userdata1,
                                           void* WGPU_NULLABLE userdata2);
/* On success the callback takes over a reference to the device. On failure the handle is NULL and
   the message holds the reason, which must be copied to outlive the call. */
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice WGPU_NULLABLE device,
                                          WGPUStringView message, void* WGPU_NULLABLE userdata1,
                                          void* WGPU_NULLABLE userdata2);
/* Delivers a status but no pointer. After Success, fetch the bytes with
   wgpuBufferGetConstMappedRange or wgpuBufferGetMappedRange, and give the buffer back with
   wgpuBufferUnmap. */
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message,
                                      void* WGPU_NULLABLE userdata1, void* WGPU_NULLABLE userdata2);
typedef void (*WGPUQueueWorkDoneCallback)(WGPUQueueWorkDoneStatus status, WGPUStringView message,
                                          void* WGPU_NULLABLE userdata1, void* WGPU_NULLABLE userdata2);
typedef void (*WGPUPopErrorScopeCallback)(WGPUPopErrorScopeStatus status, WGPUErrorType type,
                                          WGPUStringView message, void* WGPU_NULLABLE userdata1,
                                          void* WGPU_NULLABLE userdata2);
/* `device` points at the device's handle (it may be NULL when the device failed to be created). */
typedef void (*WGPUDeviceLostCallback)(WGPUDevice const* device, WGPUDeviceLostReason reason,
                                       WGPUStringView message, void* WGPU_NULLABLE userdata1,
                                       void* WGPU_NULLABLE userdata2);
/* Takes an error type where other callbacks take a status, since it does not answer one particular
   request. The device comes as a pointer to a handle and is lent, not handed over. */
typedef void (*WGPUUncapturedErrorCallback)(WGPUDevice const* device, WGPUErrorType type, WGPUStringView message,
                                            void* WGPU_NULLABLE userdata1, void* WGPU_NULLABLE userdata2);

/* Passed by value, so the struct itself may be a temporary. What userdata1 and userdata2 point to
   must still live until the callback has run. */
typedef struct WGPURequestAdapterCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* Decides which thread and which call may run the callback. With AllowSpontaneous, data shared
     through userdata needs synchronisation; with WaitAnyOnly the result arrives inside the wait,
     and without a wait it does not arrive. */
  WGPUCallbackMode mode;
  WGPURequestAdapterCallback callback;
  /* The library does not look behind these pointers or free them. Two are available so that a
     callback can get, say, an object and a result slot without a helper struct. */
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPURequestAdapterCallbackInfo;

typedef void (*WGPUCreateRenderPipelineAsyncCallback)(WGPUCreatePipelineAsyncStatus status,
                                                      WGPURenderPipeline WGPU_NULLABLE pipeline,
                                                      WGPUStringView message, void* WGPU_NULLABLE userdata1,
                                                      void* WGPU_NULLABLE userdata2);

/* The same five fields as the other callback infos, but a separate type, so a callback with the
   wrong signature is caught when it is assigned. */
typedef struct WGPUCreateRenderPipelineAsyncCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPUCreateRenderPipelineAsyncCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUCreateRenderPipelineAsyncCallbackInfo;

typedef struct WGPURequestDeviceCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPURequestDeviceCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPURequestDeviceCallbackInfo;

typedef struct WGPUBufferMapCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPUBufferMapCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUBufferMapCallbackInfo;

typedef struct WGPUQueueWorkDoneCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPUQueueWorkDoneCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUQueueWorkDoneCallbackInfo;

typedef struct WGPUPopErrorScopeCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPUPopErrorScopeCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUPopErrorScopeCallbackInfo;

/* Shader compilation messages (wgpuShaderModuleGetCompilationInfo). */
typedef enum WGPUCompilationInfoRequestStatus {
  WGPUCompilationInfoRequestStatus_Success = 0x00000001,
  WGPUCompilationInfoRequestStatus_CallbackCancelled = 0x00000002,
  WGPUCompilationInfoRequestStatus_Force32 = 0x7FFFFFFF
} WGPUCompilationInfoRequestStatus;

typedef enum WGPUCompilationMessageType {
  WGPUCompilationMessageType_Error = 0x00000001,
  WGPUCompilationMessageType_Warning = 0x00000002,
  WGPUCompilationMessageType_Info = 0x00000003,
  WGPUCompilationMessageType_Force32 = 0x7FFFFFFF
} WGPUCompilationMessageType;

typedef struct WGPUCompilationMessage {
  /* This struct is read and not filled in by the caller. Its text belongs to the library and is
     good for the duration of the compilation-info callback. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView message;
  WGPUCompilationMessageType type;
  uint64_t lineNum; /* from 1 */
  uint64_t linePos; /* in bytes, from 1 */
  /* Counts from the start of the whole source, unlike linePos, which starts again on each line.
     Use it together with length to cut the reported span out of the code. */
  uint64_t offset;
  uint64_t length;
} WGPUCompilationMessage;

typedef struct WGPUCompilationInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* May be 0, as code without problems produces no messages. Warnings and notes are listed too, so
     a nonzero count does not mean that compilation failed; look for an entry of type Error. */
  size_t messageCount;
  WGPUCompilationMessage const* messages;
} WGPUCompilationInfo;

/* Here the status tells whether the information was obtained, not whether the shader is valid. The
   info struct and its messages array are lent for the call, so copy what is needed later. */
typedef void (*WGPUCompilationInfoCallback)(WGPUCompilationInfoRequestStatus status,
                                            WGPUCompilationInfo const* compilationInfo,
                                            void* WGPU_NULLABLE userdata1, void* WGPU_NULLABLE userdata2);

typedef struct WGPUCompilationInfoCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPUCompilationInfoCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUCompilationInfoCallbackInfo;

/* Given in the device descriptor and not to a function, because the loss can come at any moment of
   the device's life. The userdata must stay valid until the device has been lost or has gone. */
typedef struct WGPUDeviceLostCallbackInfo {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUCallbackMode mode;
  WGPUDeviceLostCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUDeviceLostCallbackInfo;

/* Uncaptured errors have no future and no mode: the callback fires whenever such an error happens. */
typedef struct WGPUUncapturedErrorCallbackInfo {
  /* Without a mode this struct is one field shorter than the other callback infos: four pointers,
     32 bytes. They cannot be used in each other's place. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUUncapturedErrorCallback callback;
  void* WGPU_NULLABLE userdata1;
  void* WGPU_NULLABLE userdata2;
} WGPUUncapturedErrorCallbackInfo;

/* ======================================================================================================
 * Instance, adapter, device
 * ==================================================================================================== */

typedef struct WGPUInstanceCapabilities {
  /* The same struct is used to ask for capabilities inside WGPUInstanceDescriptor and to receive
     the supported ones from wgpuGetInstanceCapabilities. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* Allows wgpuInstanceWaitAny with a timeout above zero. */
  WGPUBool timedWaitAnyEnable;
  /* The most futures one timed wgpuInstanceWaitAny may wait on. */
  size_t timedWaitAnyMaxCount;
} WGPUInstanceCapabilities;

/* Without capabilities.timedWaitAnyEnable, wgpuInstanceWaitAny accepts only a timeout of 0. */
typedef struct WGPUInstanceDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* Embedded by value, so a zero-filled descriptor turns timed waits off. A helper that blocks on
     a future, as wait_for does with its 30-second default, needs an instance created with
     timedWaitAnyEnable set. */
  WGPUInstanceCapabilities capabilities;
} WGPUInstanceDescriptor;

typedef struct WGPURequestAdapterOptions {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUFeatureLevel featureLevel;
  WGPUPowerPreference powerPreference;
  /* Asks for a fallback adapter, usually a software one. If none exists the request fails; a
     hardware adapter is not returned in its place. */
  WGPUBool forceFallbackAdapter;
  WGPUBackendType backendType;
  /* An adapter that can present to this surface, when set. */
  WGPUSurface WGPU_NULLABLE compatibleSurface;
} WGPURequestAdapterOptions;

/* Filled by wgpuAdapterGetInfo; its strings belong to the library until wgpuAdapterInfoFreeMembers. */
typedef struct WGPUAdapterInfo {
  /* Set nextInChain before the struct is passed to wgpuAdapterGetInfo, because the library follows
     it. An uninitialised pointer would be read as an extension; SentinelFilled clears it for this
     reason after filling the struct with its sentinel. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView vendor;
  WGPUStringView architecture;
  WGPUStringView device;
  WGPUStringView description;
  WGPUBackendType backendType;
  WGPUAdapterType adapterType;
  /* The ids are 0 where the backend has none to report, so they do not identify a device by
     themselves. */
  uint32_t vendorID;
  uint32_t deviceID;
  uint32_t subgroupMinSize;
  uint32_t subgroupMaxSize;
} WGPUAdapterInfo;

/* Filled by wgpuAdapterGetFeatures; the array belongs to the library until
 * wgpuSupportedFeaturesFreeMembers. */
typedef struct WGPUSupportedFeatures {
  /* One of the structs without nextInChain, so its first member is the count. The list may hold
     values with no name in WGPUFeatureName, and a switch over it needs a default branch. */
  size_t featureCount;
  WGPUFeatureName const* features;
} WGPUSupportedFeatures;

/* Used both to read limits and to require them at device creation. When requiring, a field left at
 * WGPU_LIMIT_U32_UNDEFINED / WGPU_LIMIT_U64_UNDEFINED takes the default. */
typedef struct WGPULimits {
  /* Clear this before the struct is filled by a limits query and also before it is used as
     requiredLimits; the library reads it in both directions. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* From here the 14 32-bit limits fill bytes 8 to 63, so the 64-bit pair that follows starts at
     64 with no padding. Adding a 32-bit field among them would move the rest of the struct. */
  uint32_t maxTextureDimension1D;
  uint32_t maxTextureDimension2D;
  uint32_t maxTextureDimension3D;
  uint32_t maxTextureArrayLayers;
  uint32_t maxBindGroups;
  /* A joint ceiling: bind groups and vertex buffers together must stay within it, so a pipeline
     can respect maxBindGroups and maxVertexBuffers separately and still be refused. */
  uint32_t maxBindGroupsPlusVertexBuffers;
  uint32_t maxBindingsPerBindGroup;
  uint32_t maxDynamicUniformBuffersPerPipelineLayout;
  uint32_t maxDynamicStorageBuffersPerPipelineLayout;
  uint32_t maxSampledTexturesPerShaderStage;
  uint32_t maxSamplersPerShaderStage;
  uint32_t maxStorageBuffersPerShaderStage;
  uint32_t maxStorageTexturesPerShaderStage;
  uint32_t maxUniformBuffersPerShaderStage;
  uint64_t maxUniformBufferBindingSize;
  uint64_t maxStorageBufferBindingSize;
  /* For the two alignment limits smaller is better, the reverse of the max fields. If the adapter
     reports 256, requiring 64 fails while requiring 256 is accepted. Offsets of uniform and
     storage bindings must be multiples of these values. */
  uint32_t minUniformBufferOffsetAlignment;
  uint32_t minStorageBufferOffsetAlignment;
  uint32_t maxVertexBuffers;
  /* Begins at byte 96 although the field before it ends at 92: the 64-bit alignment adds 4 bytes
     of padding. */
  uint64_t maxBufferSize;
  uint32_t maxVertexAttributes;
  uint32_t maxVertexBufferArrayStride;
  uint32_t maxInterStageShaderVariables;
  uint32_t maxColorAttachments;
  uint32_t maxColorAttachmentBytesPerSample;
  uint32_t maxComputeWorkgroupStorageSize;
  uint32_t maxComputeInvocationsPerWorkgroup;
  uint32_t maxComputeWorkgroupSizeX;
  uint32_t maxComputeWorkgroupSizeY;
  uint32_t maxComputeWorkgroupSizeZ;
  uint32_t maxComputeWorkgroupsPerDimension;
  /* Bounds immediateSize in WGPUPipelineLayoutDescriptor. As the last field it ends the struct at
     byte 152 exactly. */
  uint32_t maxImmediateSize;
} WGPULimits;

typedef struct WGPUQueueDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
} WGPUQueueDescriptor;

typedef struct WGPUDeviceDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  /* Must match the length of requiredFeatures, and 0 requests no optional feature. Check the
     adapter first, because one unsupported entry fails the whole device request. */
  size_t requiredFeatureCount;
  WGPUFeatureName const* requiredFeatures;
  /* NULL gives the default limits and not the adapter's best. To use more, read the adapter's
     limits and require the larger values here. */
  WGPULimits const* WGPU_NULLABLE requiredLimits;
  WGPUQueueDescriptor defaultQueue;
  /* Set it before requesting the device, since the functions below offer no way to add the
     callback afterwards. */
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
  /* Receives errors that no error scope catches. Like the lost callback, it is fixed when the
     device is created. */
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
} WGPUDeviceDescriptor;

/* The device's persistent blob cache (compiled shaders and pipelines), given to the library as two functions.
 * A load is asked first with no buffer (valueSize 0) for the stored size, then with a buffer of that size; it
 * answers the bytes it wrote, 0 for a miss. Either may be called from the library's worker threads. */
typedef size_t (*WGPUDawnLoadCacheDataFunction)(void const* key, size_t keySize, void* value, size_t valueSize,
                                                void* userdata);
/* Returns nothing, so a store that fails cannot be reported. That is harmless as long as the
   following load for the key answers 0, which makes the library build the item again. */
typedef void (*WGPUDawnStoreCacheDataFunction)(void const* key, size_t keySize, void const* value, size_t valueSize,
                                               void* userdata);

/* sType = WGPUSType_DawnCacheDeviceDescriptor, chained to a WGPUDeviceDescriptor. */
typedef struct WGPUDawnCacheDeviceDescriptor {
  /* As the first member it has the same address as the whole struct, so a pointer to it can be put
     in the device descriptor's nextInChain and turned back by means of sType. */
  WGPUChainedStruct chain;
  WGPUStringView isolationKey;
  WGPUDawnLoadCacheDataFunction loadDataFunction;
  WGPUDawnStoreCacheDataFunction storeDataFunction;
  /* One pointer serves both functions. As load and store can run on worker threads, possibly at
     the same time, the object behind it needs its own locking and must outlive the library's use
     of the cache. */
  void* functionUserdata;
} WGPUDawnCacheDeviceDescriptor;

/* ======================================================================================================
 * Buffers, textures, samplers
 * ==================================================================================================== */

typedef struct WGPUBufferDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  /* Fixed for the life of the buffer; an operation whose usage is missing is a validation error
     and does not quietly work. Zero is not a valid usage. */
  WGPUBufferUsage usage;
  /* In bytes. Buffer-to-buffer copies work in multiples of 4, and a buffer mapped at creation must
     have such a size, so 10 bytes of data call for a buffer of 12. */
  uint64_t size;
  /* The buffer starts out mapped for writing, even without the MapWrite usage, which suits the
     upload of initial data. It must be unmapped before the GPU may use it. */
  WGPUBool mappedAtCreation;
} WGPUBufferDescriptor;

typedef struct WGPUExtent3D {
  uint32_t width;
  uint32_t height;
  /* Layers for a 2D texture, depth for a 3D one. An ordinary 2D copy needs 1, because 0 describes
     an empty extent and copies nothing. */
  uint32_t depthOrArrayLayers;
} WGPUExtent3D;

typedef struct WGPUOrigin3D {
  uint32_t x;
  uint32_t y;
  /* The first array layer or depth slice, matching depthOrArrayLayers in the extent. */
  uint32_t z;
} WGPUOrigin3D;

typedef struct WGPUTextureDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  WGPUTextureUsage usage;
  WGPUTextureDimension dimension;
  WGPUExtent3D size;
  WGPUTextureFormat format;
  /* Zero is invalid, so a single-level texture says 1. The full chain has floor(log2(largest
     side)) + 1 levels: 256x64 gives 8 + 1 = 9. */
  uint32_t mipLevelCount;
  /* Accepts 1, or 4 for multisampling; 0 is not a default. A multisampled texture cannot have
     several mip levels and has to be resolved before it can be copied to a buffer. */
  uint32_t sampleCount;
  size_t viewFormatCount;
  /* Extra formats that views may use later. They may differ from the texture's format just in
     being sRGB or not, for example RGBA8UnormSrgb views of an RGBA8Unorm texture. */
  WGPUTextureFormat const* WGPU_NULLABLE viewFormats;
} WGPUTextureDescriptor;

typedef struct WGPUTextureViewDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  WGPUTextureFormat format;
  WGPUTextureViewDimension dimension;
  uint32_t baseMipLevel;
  /* Zero means no levels and is invalid. Pass WGPU_MIP_LEVEL_COUNT_UNDEFINED for the rest of the
     chain, or 1 for a view to be rendered to. */
  uint32_t mipLevelCount;
  uint32_t baseArrayLayer;
  uint32_t arrayLayerCount;
  WGPUTextureAspect aspect;
  /* Zero inherits the usages of the texture. A nonzero value must be a subset of them. */
  WGPUTextureUsage usage;
} WGPUTextureViewDescriptor;

typedef struct WGPUSamplerDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  WGPUAddressMode addressModeU;
  WGPUAddressMode addressModeV;
  WGPUAddressMode addressModeW;
  WGPUFilterMode magFilter;
  WGPUFilterMode minFilter;
  WGPUMipmapFilterMode mipmapFilter;
  float lodMinClamp;
  /* A zero-filled sampler has 0 here and so stays on the first mip level. The standard's default
     is 32, high enough to leave the whole chain usable. */
  float lodMaxClamp;
  WGPUCompareFunction compare;
  /* Must be at least 1, and zero-filling leaves it at 0. A value above 1 requires Linear in all
     three filter fields. */
  uint16_t maxAnisotropy;
} WGPUSamplerDescriptor;

/* ======================================================================================================
 * Shader modules
 * ==================================================================================================== */

/* The source comes in a chained struct (WGPUShaderSourceWGSL). */
typedef struct WGPUShaderModuleDescriptor {
  /* Cannot stay NULL: without a chained source there is nothing to compile. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
} WGPUShaderModuleDescriptor;

/* sType = WGPUSType_ShaderSourceWGSL */
typedef struct WGPUShaderSourceWGSL {
  /* Set chain.sType and point the module descriptor's nextInChain at this member. Both structs can
     be locals, as they are read during the creation call. */
  WGPUChainedStruct chain;
  /* The WGSL text. An explicit length lets a part of a larger string be passed without adding a
     terminator. */
  WGPUStringView code;
} WGPUShaderSourceWGSL;

/* ======================================================================================================
 * Bind group layouts, bind groups, pipeline layouts
 * ==================================================================================================== */

typedef struct WGPUBufferBindingLayout {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUBufferBindingType type;
  /* When set, the offset is supplied with each SetBindGroup call, so one bind group can serve many
     slices of a buffer. The number of offsets in that call must equal the number of dynamic
     bindings in the layout, in order of binding number. */
  WGPUBool hasDynamicOffset;
  /* Zero postpones the size check to the time of drawing or dispatching. A nonzero value is
     checked once when the bind group is made, so bindings that are too small show up earlier. */
  uint64_t minBindingSize;
} WGPUBufferBindingLayout;

typedef struct WGPUSamplerBindingLayout {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUSamplerBindingType type;
} WGPUSamplerBindingLayout;

typedef struct WGPUTextureBindingLayout {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUTextureSampleType sampleType;
  /* Zero takes 2D. The dimension must match the shader's declaration, so cube and array textures
     have to be named. */
  WGPUTextureViewDimension viewDimension;
  /* A multisampled binding cannot be filtered, so it needs a sampleType other than Float, such as
     UnfilterableFloat. */
  WGPUBool multisampled;
} WGPUTextureBindingLayout;

typedef struct WGPUStorageTextureBindingLayout {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStorageTextureAccess access;
  /* Must be given and must equal the format in the shader's declaration. Not every texture format
     can be used for storage. */
  WGPUTextureFormat format;
  WGPUTextureViewDimension viewDimension;
} WGPUStorageTextureBindingLayout;

/* Exactly one of buffer / sampler / texture / storageTexture is used; the others stay zeroed
 * (BindingNotUsed). */
typedef struct WGPUBindGroupLayoutEntry {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* The number from @binding in the shader. Entries are matched by this number and not by their
     place in the array, so gaps are allowed but duplicates are not. */
  uint32_t binding;
  WGPUShaderStage visibility;
  /* 0: a single binding, not an array. */
  uint32_t bindingArraySize;
  WGPUBufferBindingLayout buffer;
  WGPUSamplerBindingLayout sampler;
  WGPUTextureBindingLayout texture;
  WGPUStorageTextureBindingLayout storageTexture;
} WGPUBindGroupLayoutEntry;

typedef struct WGPUBindGroupLayoutDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  size_t entryCount;
  WGPUBindGroupLayoutEntry const* entries;
} WGPUBindGroupLayoutDescriptor;

/* Exactly one of buffer / sampler / textureView is set. */
typedef struct WGPUBindGroupEntry {
  /* Its binding number selects the layout entry to fill. The members that do not apply stay NULL,
     so start from a zero-filled struct. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  uint32_t binding;
  WGPUBuffer WGPU_NULLABLE buffer;
  /* Must be a multiple of the device's minimum offset alignment for its kind of buffer. With an
     alignment of 256, slices of 80 bytes therefore sit 256 apart, at 0, 256 and 512. */
  uint64_t offset;
  /* Zero is not "the rest of the buffer" but an empty binding, which is an error. */
  uint64_t size; /* WGPU_WHOLE_SIZE: to the end of the buffer */
  WGPUSampler WGPU_NULLABLE sampler;
  WGPUTextureView WGPU_NULLABLE textureView;
} WGPUBindGroupEntry;

typedef struct WGPUBindGroupDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  /* The entries must fill this layout completely: the same count and the same binding numbers,
     with resources of the matching kind. */
  WGPUBindGroupLayout layout;
  size_t entryCount;
  WGPUBindGroupEntry const* entries;
} WGPUBindGroupDescriptor;

typedef struct WGPUPipelineLayoutDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  size_t bindGroupLayoutCount;
  /* The position in this array is the @group number in the shader, so inserting a layout in the
     middle renumbers the groups after it. */
  WGPUBindGroupLayout const* WGPU_NULLABLE bindGroupLayouts;
  uint32_t immediateSize;
} WGPUPipelineLayoutDescriptor;

/* ======================================================================================================
 * Render and compute pipelines
 * ==================================================================================================== */

/* An override-constant value for a pipeline stage. */
typedef struct WGPUConstantEntry {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* The name of the override constant, or its number written in decimal if the shader declares it
     with @id. */
  WGPUStringView key;
  /* A double whatever the constant's type in the shader; it is converted, and a value that does
     not fit that type is an error. For a bool, 0 is false. */
  double value;
} WGPUConstantEntry;

typedef struct WGPUVertexAttribute {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUVertexFormat format;
  /* Counted from the start of one element of the buffer. For a position as Float32x3 and a colour
     as Unorm8x4, the offsets are 0 and 12 and the stride is 16. */
  uint64_t offset;
  /* The @location number of the vertex input. It must be unique over all buffers of the pipeline,
     not just within this one. */
  uint32_t shaderLocation;
} WGPUVertexAttribute;

typedef struct WGPUVertexBufferLayout {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUVertexStepMode stepMode;
  /* The distance in bytes from one element to the next, a multiple of 4. With 0 the position does
     not advance, so each vertex reads the same element. */
  uint64_t arrayStride;
  size_t attributeCount;
  WGPUVertexAttribute const* attributes;
} WGPUVertexBufferLayout;

typedef struct WGPUVertexState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint; /* empty: the module's only vertex entry point */
  size_t constantCount;
  WGPUConstantEntry const* WGPU_NULLABLE constants;
  size_t bufferCount;
  /* The index in this array is the slot for the SetVertexBuffer calls. The struct refers to the
     attribute arrays by pointer, so they must remain valid until the creation call returns. */
  WGPUVertexBufferLayout const* WGPU_NULLABLE buffers;
} WGPUVertexState;

typedef struct WGPUPrimitiveState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUPrimitiveTopology topology;
  WGPUIndexFormat stripIndexFormat;
  WGPUFrontFace frontFace;
  WGPUCullMode cullMode;
  /* Turning this on requires the DepthClipControl feature. */
  WGPUBool unclippedDepth;
} WGPUPrimitiveState;

typedef struct WGPUStencilFaceState {
  /* Zero takes Always, so together with the Keep operations a zero-filled face is a stencil test
     that has no effect. */
  WGPUCompareFunction compare;
  WGPUStencilOperation failOp;
  WGPUStencilOperation depthFailOp;
  WGPUStencilOperation passOp;
} WGPUStencilFaceState;

typedef struct WGPUDepthStencilState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUTextureFormat format;
  /* Three-valued so that a missing decision can be detected. For a format with depth the choice
     must be made, and zero already makes it: False. */
  WGPUOptionalBool depthWriteEnabled;
  WGPUCompareFunction depthCompare;
  WGPUStencilFaceState stencilFront;
  WGPUStencilFaceState stencilBack;
  /* A zero-filled state has both masks at 0, which makes the stencil test compare nothing and the
     writes change nothing. Use 0xFFFFFFFF for full masks. */
  uint32_t stencilReadMask;
  uint32_t stencilWriteMask;
  int32_t depthBias;
  float depthBiasSlopeScale;
  float depthBiasClamp;
} WGPUDepthStencilState;

typedef struct WGPUMultisampleState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  uint32_t count;
  /* One bit per sample, and zero discards them all: a zero-filled mask draws nothing. The usual
     value is 0xFFFFFFFF. The neighbouring count must likewise be set, to 1 or 4. */
  uint32_t mask;
  WGPUBool alphaToCoverageEnabled;
} WGPUMultisampleState;

typedef struct WGPUBlendComponent {
  WGPUBlendOperation operation;
  WGPUBlendFactor srcFactor;
  WGPUBlendFactor dstFactor;
} WGPUBlendComponent;

typedef struct WGPUBlendState {
  WGPUBlendComponent color;
  WGPUBlendComponent alpha;
} WGPUBlendState;

typedef struct WGPUColorTargetState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUTextureFormat format;
  /* NULL turns blending off and the output overwrites the target. The pointer is read during
     pipeline creation, so a local blend state is enough. */
  WGPUBlendState const* WGPU_NULLABLE blend;
  WGPUColorWriteMask writeMask;
} WGPUColorTargetState;

typedef struct WGPUFragmentState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  WGPUConstantEntry const* WGPU_NULLABLE constants;
  size_t targetCount;
  /* The index is the @location of the fragment output and also the position of the attachment in
     the render pass; formats must agree at each position. */
  WGPUColorTargetState const* targets;
} WGPUFragmentState;

typedef struct WGPURenderPipelineDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  /* NULL: a layout derived from the shaders ("auto"), read back with
   * wgpuRenderPipelineGetBindGroupLayout. */
  WGPUPipelineLayout WGPU_NULLABLE layout;
  WGPUVertexState vertex;
  WGPUPrimitiveState primitive;
  /* NULL when the pass has no depth-stencil attachment. A pipeline and the pass it is used in must
     agree on this, even if the pipeline neither tests nor writes depth. */
  WGPUDepthStencilState const* WGPU_NULLABLE depthStencil;
  WGPUMultisampleState multisample;
  /* NULL makes a pipeline without colour output, as used to fill a depth buffer alone. */
  WGPUFragmentState const* WGPU_NULLABLE fragment;
} WGPURenderPipelineDescriptor;

typedef struct WGPUComputeState {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  WGPUConstantEntry const* WGPU_NULLABLE constants;
} WGPUComputeState;

typedef struct WGPUComputePipelineDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  WGPUPipelineLayout WGPU_NULLABLE layout;
  WGPUComputeState compute;
} WGPUComputePipelineDescriptor;

/* ======================================================================================================
 * Commands, passes, copies
 * ==================================================================================================== */

typedef struct WGPUCommandEncoderDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
} WGPUCommandEncoderDescriptor;

typedef struct WGPUCommandBufferDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
} WGPUCommandBufferDescriptor;

typedef struct WGPUColor {
  /* Doubles, so that integer targets can be cleared to exact 32-bit integer values, which a float
     could not represent in full. Colours for an sRGB target are given in linear form. */
  double r;
  double g;
  double b;
  double a;
} WGPUColor;

typedef struct WGPURenderPassColorAttachment {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUTextureView WGPU_NULLABLE view;
  uint32_t depthSlice; /* WGPU_DEPTH_SLICE_UNDEFINED unless the view is of a 3D texture */
  /* For a multisampled view, the single-sampled texture that receives the averaged result at the
     end of the pass. The resolve happens even if storeOp discards the samples. */
  WGPUTextureView WGPU_NULLABLE resolveTarget;
  WGPULoadOp loadOp;
  WGPUStoreOp storeOp;
  /* Read just when loadOp is Clear; with Load the earlier contents stay. */
  WGPUColor clearValue;
} WGPURenderPassColorAttachment;

typedef struct WGPURenderPassDepthStencilAttachment {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUTextureView view;
  WGPULoadOp depthLoadOp;
  WGPUStoreOp depthStoreOp;
  float depthClearValue;
  /* A read-only aspect must leave its load and store operations Undefined. In return the same
     texture can be sampled by shaders in the pass while it serves for depth testing. */
  WGPUBool depthReadOnly;
  WGPULoadOp stencilLoadOp;
  WGPUStoreOp stencilStoreOp;
  uint32_t stencilClearValue;
  WGPUBool stencilReadOnly;
} WGPURenderPassDepthStencilAttachment;

typedef struct WGPUPassTimestampWrites {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUQuerySet querySet;
  /* A query index, or WGPU_QUERY_SET_INDEX_UNDEFINED for no write. The beginning and end indices
     must differ, and the pass time is the difference of the two values. */
  uint32_t beginningOfPassWriteIndex;
  uint32_t endOfPassWriteIndex;
} WGPUPassTimestampWrites;

typedef struct WGPURenderPassDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  /* May be 0 for a depth-only pass, in which case depthStencilAttachment must be set, because a
     pass without attachments is not allowed. */
  size_t colorAttachmentCount;
  WGPURenderPassColorAttachment const* colorAttachments;
  WGPURenderPassDepthStencilAttachment const* WGPU_NULLABLE depthStencilAttachment;
  /* The set that wgpuRenderPassEncoderBeginOcclusionQuery indexes into. Without it, a query inside
     the pass is an error. */
  WGPUQuerySet WGPU_NULLABLE occlusionQuerySet;
  WGPUPassTimestampWrites const* WGPU_NULLABLE timestampWrites;
} WGPURenderPassDescriptor;

typedef struct WGPUComputePassDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  WGPUPassTimestampWrites const* WGPU_NULLABLE timestampWrites;
} WGPUComputePassDescriptor;

/* How texel rows sit in linear memory. For buffer copies bytesPerRow must be a multiple of 256
 * (the standard's copy alignment); wgpuQueueWriteTexture has no such rule. */
typedef struct WGPUTexelCopyBufferLayout {
  uint64_t offset;
  /* Example for RGBA8: 100 texels take 400 bytes, which aligned_bytes_per_row rounds up to (400 +
     255) / 256 * 256 = 512. Whoever reads the buffer must skip the 112 padding bytes at the end of
     a row. */
  uint32_t bytesPerRow;
  /* Rows between the starts of two images, which matters when several layers or slices are copied
     at once. For block-compressed formats it counts rows of blocks. */
  uint32_t rowsPerImage;
} WGPUTexelCopyBufferLayout;

typedef struct WGPUTexelCopyBufferInfo {
  WGPUTexelCopyBufferLayout layout;
  WGPUBuffer buffer;
} WGPUTexelCopyBufferInfo;

typedef struct WGPUTexelCopyTextureInfo {
  WGPUTexture texture;
  uint32_t mipLevel;
  /* For a block-compressed texture, x and y must be multiples of the block size. */
  WGPUOrigin3D origin;
  WGPUTextureAspect aspect;
} WGPUTexelCopyTextureInfo;

/* ======================================================================================================
 * Query sets and render bundles
 * ==================================================================================================== */

typedef struct WGPUQuerySetDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  WGPUQueryType type;
  /* The number of queries, with a result of 8 bytes each, so resolving 16 of them takes 128 bytes
     of buffer. */
  uint32_t count;
} WGPUQuerySetDescriptor;

/* The attachments a bundle is recorded for; the passes that execute it must match them. */
typedef struct WGPURenderBundleEncoderDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
  size_t colorFormatCount;
  WGPUTextureFormat const* colorFormats;
  WGPUTextureFormat depthStencilFormat; /* Undefined: no depth-stencil attachment */
  uint32_t sampleCount;
  /* A promise that the bundle does not write depth. A pass with a read-only depth attachment
     accepts just bundles recorded with this promise; the stencil flag works the same way. */
  WGPUBool depthReadOnly;
  WGPUBool stencilReadOnly;
} WGPURenderBundleEncoderDescriptor;

typedef struct WGPURenderBundleDescriptor {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
} WGPURenderBundleDescriptor;

/* ======================================================================================================
 * Surfaces
 * ==================================================================================================== */

/* The window comes in a chained surface source. */
typedef struct WGPUSurfaceDescriptor {
  /* Must lead to a platform source such as WGPUSurfaceSourceXlibWindow, because the descriptor
     itself holds nothing but a label. */
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUStringView label;
} WGPUSurfaceDescriptor;

/* sType = WGPUSType_SurfaceSourceXlibWindow: an Xlib `Display*` and its `Window`. */
typedef struct WGPUSurfaceSourceXlibWindow {
  WGPUChainedStruct chain;
  /* Declared as void* so that this header does not need the Xlib headers. The connection stays the
     caller's and has to remain open while the surface is in use. */
  void* display;
  uint64_t window;
} WGPUSurfaceSourceXlibWindow;

/* Filled by wgpuSurfaceGetCapabilities; the arrays belong to the library until
 * wgpuSurfaceCapabilitiesFreeMembers. */
typedef struct WGPUSurfaceCapabilities {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUTextureUsage usages;
  size_t formatCount;
  /* In order of preference, so the first entry is the natural choice. The formats depend on the
     surface and adapter, and a fixed choice such as RGBA8Unorm may be absent. */
  WGPUTextureFormat const* formats;
  size_t presentModeCount;
  WGPUPresentMode const* presentModes;
  size_t alphaModeCount;
  WGPUCompositeAlphaMode const* alphaModes;
} WGPUSurfaceCapabilities;

typedef struct WGPUSurfaceConfiguration {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  WGPUDevice device;
  WGPUTextureFormat format;
  WGPUTextureUsage usage;
  /* Width and height must both be above 0. A minimised window can report 0, in which case
     configuring has to wait until it has a size again. */
  uint32_t width;
  uint32_t height;
  size_t viewFormatCount;
  WGPUTextureFormat const* WGPU_NULLABLE viewFormats;
  WGPUCompositeAlphaMode alphaMode;
  /* Must be one of the modes reported for the surface, or Undefined for Fifo. */
  WGPUPresentMode presentMode;
} WGPUSurfaceConfiguration;

/* Filled by wgpuSurfaceGetCurrentTexture; the caller owns the texture reference. */
typedef struct WGPUSurfaceTexture {
  WGPUChainedStruct* WGPU_NULLABLE nextInChain;
  /* Look at status before using this: it is set for the two success statuses and NULL otherwise.
     Release it once per frame, after presenting. */
  WGPUTexture WGPU_NULLABLE texture;
  WGPUSurfaceGetCurrentTextureStatus status;
} WGPUSurfaceTexture;

/* ======================================================================================================
 * Functions
 * ==================================================================================================== */

/* --- Global ------------------------------------------------------------------------------------------ */
WGPU_EXPORT WGPUInstance wgpuCreateInstance(WGPUInstanceDescriptor const* WGPU_NULLABLE descriptor);
WGPU_EXPORT WGPUStatus wgpuGetInstanceCapabilities(WGPUInstanceCapabilities* capabilities);

/* --- Instance ---------------------------------------------------------------------------------------- */
WGPU_EXPORT WGPUSurface wgpuInstanceCreateSurface(WGPUInstance instance, WGPUSurfaceDescriptor const* descriptor);
/* Returns at once; the answer comes through the callback. In tests, request_adapter wraps this
   call and a wait into one synchronous step. */
WGPU_EXPORT WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance,
                                                  WGPURequestAdapterOptions const* WGPU_NULLABLE options,
                                                  WGPURequestAdapterCallbackInfo callbackInfo);
/* Runs the callbacks of completed operations registered with WGPUCallbackMode_AllowProcessEvents. */
WGPU_EXPORT void wgpuInstanceProcessEvents(WGPUInstance instance);
/* Waits until one of the futures completes or timeoutNS passes, running the completed callbacks. */
WGPU_EXPORT WGPUWaitStatus wgpuInstanceWaitAny(WGPUInstance instance, size_t futureCount,
                                               WGPUFutureWaitInfo* futures, uint64_t timeoutNS);
/* Adds a reference for another owner, to be balanced by one Release. The handles obtained from
   create and get calls already come with their own and need no AddRef. */
WGPU_EXPORT void wgpuInstanceAddRef(WGPUInstance instance);
/* Drops one reference and ends the caller's right to use this copy of the handle. Owned in the
   test helpers ties this call to a destructor. */
WGPU_EXPORT void wgpuInstanceRelease(WGPUInstance instance);

/* --- Adapter ----------------------------------------------------------------------------------------- */
WGPU_EXPORT WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
/* Reports what the hardware allows. A device gets these values only if they are required at its
   creation; what it really has comes from wgpuDeviceGetLimits. */
WGPU_EXPORT WGPUStatus wgpuAdapterGetLimits(WGPUAdapter adapter, WGPULimits* limits);
WGPU_EXPORT void wgpuAdapterGetFeatures(WGPUAdapter adapter, WGPUSupportedFeatures* features);
/* Answers for the adapter, so true means the feature can be requested. wgpuDeviceHasFeature tells
   whether it was enabled. */
WGPU_EXPORT WGPUBool wgpuAdapterHasFeature(WGPUAdapter adapter, WGPUFeatureName feature);
/* The descriptor may be NULL for a device with defaults, but then no lost-device or
   uncaptured-error callback is installed. */
WGPU_EXPORT WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter,
                                                WGPUDeviceDescriptor const* WGPU_NULLABLE descriptor,
                                                WGPURequestDeviceCallbackInfo callbackInfo);
WGPU_EXPORT void wgpuAdapterAddRef(WGPUAdapter adapter);
WGPU_EXPORT void wgpuAdapterRelease(WGPUAdapter adapter);

/* Takes the struct by value, so the caller's copy keeps its pointers although the strings are
   freed. Copy needed text out first and do not call this twice for one result. */
WGPU_EXPORT void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo adapterInfo);
WGPU_EXPORT void wgpuSupportedFeaturesFreeMembers(WGPUSupportedFeatures supportedFeatures);

/* --- Device ------------------------------------------------------------------------------------------ */
WGPU_EXPORT WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
WGPU_EXPORT WGPUStatus wgpuDeviceGetLimits(WGPUDevice device, WGPULimits* limits);
WGPU_EXPORT WGPUStatus wgpuDeviceGetAdapterInfo(WGPUDevice device, WGPUAdapterInfo* adapterInfo);
WGPU_EXPORT WGPUBool wgpuDeviceHasFeature(WGPUDevice device, WGPUFeatureName feature);
/* Completes when the device is lost; its callback is the one in WGPUDeviceDescriptor. */
WGPU_EXPORT WGPUFuture wgpuDeviceGetLostFuture(WGPUDevice device);
/* An invalid descriptor does not have to give NULL: errors go to the error scope or the
   uncaptured-error callback, while the handle returned stands for an invalid object. A check for
   NULL is no proof of success. This also holds for the other create functions of the device. */
WGPU_EXPORT WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, WGPUBufferDescriptor const* descriptor);
WGPU_EXPORT WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, WGPUTextureDescriptor const* descriptor);
WGPU_EXPORT WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device,
                                                WGPUSamplerDescriptor const* WGPU_NULLABLE descriptor);
/* WGSL errors surface as a validation error on the device; their line and position are available
   through wgpuShaderModuleGetCompilationInfo. */
WGPU_EXPORT WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device,
                                                          WGPUShaderModuleDescriptor const* descriptor);
WGPU_EXPORT WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice device,
                                                                WGPUBindGroupLayoutDescriptor const* descriptor);
/* The group keeps its resources alive, so the caller may release its own references to the views,
   samplers and buffers afterwards. Destroying a resource still makes the group unusable in
   submissions. */
WGPU_EXPORT WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device, WGPUBindGroupDescriptor const* descriptor);
WGPU_EXPORT WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device,
                                                              WGPUPipelineLayoutDescriptor const* descriptor);
/* Returns a pipeline without a callback, and compilation can hold up the calling thread. The
   asynchronous form below avoids that pause during a running frame. */
WGPU_EXPORT WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device,
                                                              WGPURenderPipelineDescriptor const* descriptor);
/* Compiles on the library's worker threads; the callback gets the pipeline (or NULL and why). */
WGPU_EXPORT WGPUFuture wgpuDeviceCreateRenderPipelineAsync(WGPUDevice device,
                                                           WGPURenderPipelineDescriptor const* descriptor,
                                                           WGPUCreateRenderPipelineAsyncCallbackInfo callbackInfo);
/* Runs the device's pending work and callbacks. */
WGPU_EXPORT void wgpuDeviceTick(WGPUDevice device);
WGPU_EXPORT WGPUComputePipeline wgpuDeviceCreateComputePipeline(WGPUDevice device,
                                                                WGPUComputePipelineDescriptor const* descriptor);
WGPU_EXPORT WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(
    WGPUDevice device, WGPUCommandEncoderDescriptor const* WGPU_NULLABLE descriptor);
/* Error scopes: errors raised between push and pop go to the pop's callback instead of the
 * uncaptured-error callback. */
WGPU_EXPORT void wgpuDevicePushErrorScope(WGPUDevice device, WGPUErrorFilter filter);
/* Scopes nest like a stack: this closes the one pushed last. An error goes to the innermost open
   scope whose filter matches, so one pop is needed for each push. The outcome arrives through the
   callback, not on return. */
WGPU_EXPORT WGPUFuture wgpuDevicePopErrorScope(WGPUDevice device, WGPUPopErrorScopeCallbackInfo callbackInfo);
WGPU_EXPORT WGPUQuerySet wgpuDeviceCreateQuerySet(WGPUDevice device, WGPUQuerySetDescriptor const* descriptor);
WGPU_EXPORT WGPURenderBundleEncoder wgpuDeviceCreateRenderBundleEncoder(
    WGPUDevice device, WGPURenderBundleEncoderDescriptor const* descriptor);
/* Loses the device at once (reason Destroyed) and frees its resources. */
WGPU_EXPORT void wgpuDeviceDestroy(WGPUDevice device);
WGPU_EXPORT void wgpuDeviceAddRef(WGPUDevice device);
WGPU_EXPORT void wgpuDeviceRelease(WGPUDevice device);

/* --- Queue ------------------------------------------------------------------------------------------- */
WGPU_EXPORT void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, WGPUCommandBuffer const* commands);
/* Copies the data before returning, so the source may be reused at once. The write takes effect
   before command buffers submitted later: two writes to the same bytes followed by one submit let
   the commands see just the second. Offset and size must be multiples of 4. */
WGPU_EXPORT void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset,
                                      void const* data, size_t size);
/* The source needs no 256-byte rows: 100 RGBA8 texels can be passed with bytesPerRow 400. dataSize
   covers the whole source, and layout offsets count from its start. */
WGPU_EXPORT void wgpuQueueWriteTexture(WGPUQueue queue, WGPUTexelCopyTextureInfo const* destination,
                                       void const* data, size_t dataSize, WGPUTexelCopyBufferLayout const* dataLayout,
                                       WGPUExtent3D const* writeSize);
/* Reports the completion of the work submitted before this call. Later submissions are not covered
   and need a call of their own. */
WGPU_EXPORT WGPUFuture wgpuQueueOnSubmittedWorkDone(WGPUQueue queue, WGPUQueueWorkDoneCallbackInfo callbackInfo);
WGPU_EXPORT void wgpuQueueAddRef(WGPUQueue queue);
WGPU_EXPORT void wgpuQueueRelease(WGPUQueue queue);

/* --- Buffer ------------------------------------------------------------------------------------------ */
WGPU_EXPORT WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size,
                                          WGPUBufferMapCallbackInfo callbackInfo);
/* The mapped bytes, valid until wgpuBufferUnmap; NULL when the range is not mapped for writing. */
WGPU_EXPORT void* wgpuBufferGetMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
/* As above, for a buffer mapped for reading. */
WGPU_EXPORT void const* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
/* Invalidates pointers from the mapped-range functions, so copy the data out first. It is required
   before the buffer is used in a submission; written data becomes visible to the GPU at this
   point. */
WGPU_EXPORT void wgpuBufferUnmap(WGPUBuffer buffer);
/* Gives the state at the moment of the call, without waiting. A buffer that is Pending changes to
   Mapped when its callback is delivered. */
WGPU_EXPORT WGPUBufferMapState wgpuBufferGetMapState(WGPUBuffer buffer);
WGPU_EXPORT uint64_t wgpuBufferGetSize(WGPUBuffer buffer);
WGPU_EXPORT WGPUBufferUsage wgpuBufferGetUsage(WGPUBuffer buffer);
/* Frees the memory at once, whatever references remain. The handle must still be released, and a
   submission that uses the destroyed buffer is a validation error. A pending or active mapping
   ends as well. */
WGPU_EXPORT void wgpuBufferDestroy(WGPUBuffer buffer);
WGPU_EXPORT void wgpuBufferAddRef(WGPUBuffer buffer);
WGPU_EXPORT void wgpuBufferRelease(WGPUBuffer buffer);

/* --- Texture and texture view ------------------------------------------------------------------------ */
WGPU_EXPORT WGPUTextureView wgpuTextureCreateView(WGPUTexture texture,
                                                  WGPUTextureViewDescriptor const* WGPU_NULLABLE descriptor);
WGPU_EXPORT uint32_t wgpuTextureGetWidth(WGPUTexture texture);
WGPU_EXPORT uint32_t wgpuTextureGetHeight(WGPUTexture texture);
WGPU_EXPORT WGPUTextureFormat wgpuTextureGetFormat(WGPUTexture texture);
WGPU_EXPORT WGPUTextureUsage wgpuTextureGetUsage(WGPUTexture texture);
WGPU_EXPORT uint32_t wgpuTextureGetDepthOrArrayLayers(WGPUTexture texture);
WGPU_EXPORT uint32_t wgpuTextureGetMipLevelCount(WGPUTexture texture);
WGPU_EXPORT uint32_t wgpuTextureGetSampleCount(WGPUTexture texture);
WGPU_EXPORT WGPUTextureDimension wgpuTextureGetDimension(WGPUTexture texture);
/* As with buffers, this frees the storage but not the handle. Views of the texture become unusable
   along with it. */
WGPU_EXPORT void wgpuTextureDestroy(WGPUTexture texture);
WGPU_EXPORT void wgpuTextureAddRef(WGPUTexture texture);
WGPU_EXPORT void wgpuTextureRelease(WGPUTexture texture);

WGPU_EXPORT void wgpuTextureViewAddRef(WGPUTextureView textureView);
WGPU_EXPORT void wgpuTextureViewRelease(WGPUTextureView textureView);

/* --- Sampler, shader module, layouts, bind groups, pipelines ----------------------------------------- */
WGPU_EXPORT void wgpuSamplerAddRef(WGPUSampler sampler);
WGPU_EXPORT void wgpuSamplerRelease(WGPUSampler sampler);

/* The messages are delivered by callback, for modules that compiled as well as those that did not. */
WGPU_EXPORT WGPUFuture wgpuShaderModuleGetCompilationInfo(WGPUShaderModule shaderModule,
                                                         WGPUCompilationInfoCallbackInfo callbackInfo);
WGPU_EXPORT void wgpuShaderModuleAddRef(WGPUShaderModule shaderModule);
WGPU_EXPORT void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);

WGPU_EXPORT void wgpuBindGroupLayoutAddRef(WGPUBindGroupLayout bindGroupLayout);
WGPU_EXPORT void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);

WGPU_EXPORT void wgpuBindGroupAddRef(WGPUBindGroup bindGroup);
WGPU_EXPORT void wgpuBindGroupRelease(WGPUBindGroup bindGroup);

WGPU_EXPORT void wgpuPipelineLayoutAddRef(WGPUPipelineLayout pipelineLayout);
WGPU_EXPORT void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);

/* Returns a new reference, which the caller releases. If the pipeline was made with an automatic
   layout, bind groups built from this layout fit that pipeline and not another one, even with the
   same shader. */
WGPU_EXPORT WGPUBindGroupLayout wgpuRenderPipelineGetBindGroupLayout(WGPURenderPipeline renderPipeline,
                                                                     uint32_t groupIndex);
WGPU_EXPORT void wgpuRenderPipelineAddRef(WGPURenderPipeline renderPipeline);
WGPU_EXPORT void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);

WGPU_EXPORT WGPUBindGroupLayout wgpuComputePipelineGetBindGroupLayout(WGPUComputePipeline computePipeline,
                                                                      uint32_t groupIndex);
WGPU_EXPORT void wgpuComputePipelineAddRef(WGPUComputePipeline computePipeline);
WGPU_EXPORT void wgpuComputePipelineRelease(WGPUComputePipeline computePipeline);

/* --- Query set and render bundle --------------------------------------------------------------------- */
WGPU_EXPORT uint32_t wgpuQuerySetGetCount(WGPUQuerySet querySet);
WGPU_EXPORT WGPUQueryType wgpuQuerySetGetType(WGPUQuerySet querySet);
WGPU_EXPORT void wgpuQuerySetDestroy(WGPUQuerySet querySet);
WGPU_EXPORT void wgpuQuerySetAddRef(WGPUQuerySet querySet);
WGPU_EXPORT void wgpuQuerySetRelease(WGPUQuerySet querySet);

WGPU_EXPORT void wgpuRenderBundleAddRef(WGPURenderBundle renderBundle);
WGPU_EXPORT void wgpuRenderBundleRelease(WGPURenderBundle renderBundle);

/* Bundles take no viewport, scissor, blend constant or stencil reference, as there is no call for
   them here; those come from the pass that executes the bundle. Pipeline, bindings and buffers
   must be set inside the bundle, because it does not inherit them. */
WGPU_EXPORT void wgpuRenderBundleEncoderSetPipeline(WGPURenderBundleEncoder renderBundleEncoder,
                                                    WGPURenderPipeline pipeline);
WGPU_EXPORT void wgpuRenderBundleEncoderSetBindGroup(WGPURenderBundleEncoder renderBundleEncoder,
                                                     uint32_t groupIndex, WGPUBindGroup WGPU_NULLABLE group,
                                                     size_t dynamicOffsetCount,
                                                     uint32_t const* WGPU_NULLABLE dynamicOffsets);
/* The offset must be a multiple of 4. WGPU_WHOLE_SIZE as size covers the rest of the buffer, and a
   NULL buffer clears the slot. */
WGPU_EXPORT void wgpuRenderBundleEncoderSetVertexBuffer(WGPURenderBundleEncoder renderBundleEncoder, uint32_t slot,
                                                        WGPUBuffer WGPU_NULLABLE buffer, uint64_t offset,
                                                        uint64_t size);
/* The offset must be a multiple of the index size, 2 bytes for Uint16 and 4 for Uint32. */
WGPU_EXPORT void wgpuRenderBundleEncoderSetIndexBuffer(WGPURenderBundleEncoder renderBundleEncoder, WGPUBuffer buffer,
                                                       WGPUIndexFormat format, uint64_t offset, uint64_t size);
WGPU_EXPORT void wgpuRenderBundleEncoderDraw(WGPURenderBundleEncoder renderBundleEncoder, uint32_t vertexCount,
                                             uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance);
WGPU_EXPORT void wgpuRenderBundleEncoderDrawIndexed(WGPURenderBundleEncoder renderBundleEncoder, uint32_t indexCount,
                                                    uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                                                    uint32_t firstInstance);
WGPU_EXPORT void wgpuRenderBundleEncoderDrawIndirect(WGPURenderBundleEncoder renderBundleEncoder,
                                                     WGPUBuffer indirectBuffer, uint64_t indirectOffset);
WGPU_EXPORT void wgpuRenderBundleEncoderDrawIndexedIndirect(WGPURenderBundleEncoder renderBundleEncoder,
                                                            WGPUBuffer indirectBuffer, uint64_t indirectOffset);
WGPU_EXPORT void wgpuRenderBundleEncoderPushDebugGroup(WGPURenderBundleEncoder renderBundleEncoder,
                                                       WGPUStringView groupLabel);
WGPU_EXPORT void wgpuRenderBundleEncoderPopDebugGroup(WGPURenderBundleEncoder renderBundleEncoder);
WGPU_EXPORT void wgpuRenderBundleEncoderInsertDebugMarker(WGPURenderBundleEncoder renderBundleEncoder,
                                                          WGPUStringView markerLabel);
/* Closes the recording; the encoder accepts no further commands. Debug groups opened in the bundle
   must have been popped by now. */
WGPU_EXPORT WGPURenderBundle wgpuRenderBundleEncoderFinish(
    WGPURenderBundleEncoder renderBundleEncoder, WGPURenderBundleDescriptor const* WGPU_NULLABLE descriptor);
WGPU_EXPORT void wgpuRenderBundleEncoderAddRef(WGPURenderBundleEncoder renderBundleEncoder);
WGPU_EXPORT void wgpuRenderBundleEncoderRelease(WGPURenderBundleEncoder renderBundleEncoder);

/* --- Command encoder and command buffer -------------------------------------------------------------- */
WGPU_EXPORT void wgpuCommandEncoderClearBuffer(WGPUCommandEncoder commandEncoder, WGPUBuffer buffer, uint64_t offset,
                                               uint64_t size);
/* Writes 8 bytes per query, so queries 0 to 3 fill 32 bytes. The destination needs the
   QueryResolve usage and an offset that is a multiple of 256; reading on the CPU takes one more
   copy into a MapRead buffer. */
WGPU_EXPORT void wgpuCommandEncoderResolveQuerySet(WGPUCommandEncoder commandEncoder, WGPUQuerySet querySet,
                                                   uint32_t firstQuery, uint32_t queryCount, WGPUBuffer destination,
                                                   uint64_t destinationOffset);
/* Pushes and pops must balance before the encoder is finished, and a group opened on the encoder
   cannot be closed inside a pass. */
WGPU_EXPORT void wgpuCommandEncoderPushDebugGroup(WGPUCommandEncoder commandEncoder, WGPUStringView groupLabel);
WGPU_EXPORT void wgpuCommandEncoderPopDebugGroup(WGPUCommandEncoder commandEncoder);
WGPU_EXPORT void wgpuCommandEncoderInsertDebugMarker(WGPUCommandEncoder commandEncoder, WGPUStringView markerLabel);
/* Locks the command encoder until the pass is ended, so copies and further passes cannot be
   recorded meanwhile. The pass encoder returned is a reference to release after its End call. */
WGPU_EXPORT WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder,
                                                                    WGPURenderPassDescriptor const* descriptor);
WGPU_EXPORT WGPUComputePassEncoder wgpuCommandEncoderBeginComputePass(
    WGPUCommandEncoder commandEncoder, WGPUComputePassDescriptor const* WGPU_NULLABLE descriptor);
/* Offsets and size must be multiples of 4, and source and destination must be different buffers. */
WGPU_EXPORT void wgpuCommandEncoderCopyBufferToBuffer(WGPUCommandEncoder commandEncoder, WGPUBuffer source,
                                                      uint64_t sourceOffset, WGPUBuffer destination,
                                                      uint64_t destinationOffset, uint64_t size);
WGPU_EXPORT void wgpuCommandEncoderCopyBufferToTexture(WGPUCommandEncoder commandEncoder,
                                                       WGPUTexelCopyBufferInfo const* source,
                                                       WGPUTexelCopyTextureInfo const* destination,
                                                       WGPUExtent3D const* copySize);
/* The last row needs no padding: with 512-byte rows, 400 useful bytes and 100 rows, the copy
   touches 99 * 512 + 400 = 51088 bytes. The texture needs the CopySrc usage and the buffer
   CopyDst. */
WGPU_EXPORT void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder,
                                                       WGPUTexelCopyTextureInfo const* source,
                                                       WGPUTexelCopyBufferInfo const* destination,
                                                       WGPUExtent3D const* copySize);
/* Copies texels without scaling or real conversion, so both formats must be the same apart from
   their sRGB marking. */
WGPU_EXPORT void wgpuCommandEncoderCopyTextureToTexture(WGPUCommandEncoder commandEncoder,
                                                       WGPUTexelCopyTextureInfo const* source,
                                                       WGPUTexelCopyTextureInfo const* destination,
                                                       WGPUExtent3D const* copySize);
/* Mistakes made while recording are reported here, and the resulting command buffer is then
   invalid. A pass that is still open is one such mistake. */
WGPU_EXPORT WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder,
                                                       WGPUCommandBufferDescriptor const* WGPU_NULLABLE descriptor);
WGPU_EXPORT void wgpuCommandEncoderAddRef(WGPUCommandEncoder commandEncoder);
WGPU_EXPORT void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);

WGPU_EXPORT void wgpuCommandBufferAddRef(WGPUCommandBuffer commandBuffer);
WGPU_EXPORT void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);

/* --- Render pass encoder ----------------------------------------------------------------------------- */
WGPU_EXPORT void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder,
                                                  WGPURenderPipeline pipeline);
/* dynamicOffsets holds one entry per dynamic binding of the group; with none, pass 0 and NULL. The
   group stays set until it is replaced, also across changes to a pipeline with a compatible
   layout. */
WGPU_EXPORT void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex,
                                                   WGPUBindGroup WGPU_NULLABLE group, size_t dynamicOffsetCount,
                                                   uint32_t const* WGPU_NULLABLE dynamicOffsets);
WGPU_EXPORT void wgpuRenderPassEncoderSetVertexBuffer(WGPURenderPassEncoder renderPassEncoder, uint32_t slot,
                                                      WGPUBuffer WGPU_NULLABLE buffer, uint64_t offset,
                                                      uint64_t size);
WGPU_EXPORT void wgpuRenderPassEncoderSetIndexBuffer(WGPURenderPassEncoder renderPassEncoder, WGPUBuffer buffer,
                                                     WGPUIndexFormat format, uint64_t offset, uint64_t size);
/* The rectangle must lie inside the attachments; one that reaches over the edge is an error and is
   not clipped, so clamp it before the call. A size of zero is allowed and draws nothing. */
WGPU_EXPORT void wgpuRenderPassEncoderSetScissorRect(WGPURenderPassEncoder renderPassEncoder, uint32_t x,
                                                     uint32_t y, uint32_t width, uint32_t height);
/* The value that stencil tests compare with and that Replace writes. It starts at 0 in a new pass. */
WGPU_EXPORT void wgpuRenderPassEncoderSetStencilReference(WGPURenderPassEncoder renderPassEncoder,
                                                         uint32_t reference);
/* Maps the drawing to this area with depths from minDepth to maxDepth, both within 0 to 1. It does
   not cut off wide primitives the way a scissor rectangle does. */
WGPU_EXPORT void wgpuRenderPassEncoderSetViewport(WGPURenderPassEncoder renderPassEncoder, float x, float y,
                                                  float width, float height, float minDepth, float maxDepth);
WGPU_EXPORT void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount,
                                           uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance);
/* baseVertex is signed and is added to each index before the vertex is fetched: index 5 with
   baseVertex 100 reads vertex 105. Meshes can thus share one vertex buffer and keep indices that
   start at 0. */
WGPU_EXPORT void wgpuRenderPassEncoderDrawIndexed(WGPURenderPassEncoder renderPassEncoder, uint32_t indexCount,
                                                  uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                                                  uint32_t firstInstance);
/* Reads four 32-bit values, 16 bytes, in the order of the parameters of the direct draw. The
   offset must be a multiple of 4 and the buffer needs the Indirect usage. */
WGPU_EXPORT void wgpuRenderPassEncoderDrawIndirect(WGPURenderPassEncoder renderPassEncoder, WGPUBuffer indirectBuffer,
                                                   uint64_t indirectOffset);
/* Reads five 32-bit values, 20 bytes: the arguments of DrawIndexed in order, with baseVertex taken
   as signed. */
WGPU_EXPORT void wgpuRenderPassEncoderDrawIndexedIndirect(WGPURenderPassEncoder renderPassEncoder,
                                                          WGPUBuffer indirectBuffer, uint64_t indirectOffset);
/* Clears the pass's pipeline, bind groups, vertex buffers and index buffer, so direct draws after
   it must set them again. Viewport and scissor stay as they were. */
WGPU_EXPORT void wgpuRenderPassEncoderExecuteBundles(WGPURenderPassEncoder renderPassEncoder, size_t bundleCount,
                                                     WGPURenderBundle const* bundles);
/* The colour behind the Constant and OneMinusConstant factors. It begins as zero in a new pass. */
WGPU_EXPORT void wgpuRenderPassEncoderSetBlendConstant(WGPURenderPassEncoder renderPassEncoder,
                                                       WGPUColor const* color);
/* Queries cannot nest, and an index may be used once in a pass. The result is zero if no sample
   passed the tests; a nonzero value is not a dependable count. */
WGPU_EXPORT void wgpuRenderPassEncoderBeginOcclusionQuery(WGPURenderPassEncoder renderPassEncoder,
                                                          uint32_t queryIndex);
WGPU_EXPORT void wgpuRenderPassEncoderEndOcclusionQuery(WGPURenderPassEncoder renderPassEncoder);
WGPU_EXPORT void wgpuRenderPassEncoderPushDebugGroup(WGPURenderPassEncoder renderPassEncoder,
                                                     WGPUStringView groupLabel);
WGPU_EXPORT void wgpuRenderPassEncoderPopDebugGroup(WGPURenderPassEncoder renderPassEncoder);
WGPU_EXPORT void wgpuRenderPassEncoderInsertDebugMarker(WGPURenderPassEncoder renderPassEncoder,
                                                        WGPUStringView markerLabel);
/* Must come before the parent encoder records anything else or is finished. Open occlusion queries
   and debug groups have to be closed first; afterwards the reference is still to be released. */
WGPU_EXPORT void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
WGPU_EXPORT void wgpuRenderPassEncoderAddRef(WGPURenderPassEncoder renderPassEncoder);
WGPU_EXPORT void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);

/* --- Compute pass encoder ---------------------------------------------------------------------------- */
WGPU_EXPORT void wgpuComputePassEncoderSetPipeline(WGPUComputePassEncoder computePassEncoder,
                                                   WGPUComputePipeline pipeline);
WGPU_EXPORT void wgpuComputePassEncoderSetBindGroup(WGPUComputePassEncoder computePassEncoder, uint32_t groupIndex,
                                                    WGPUBindGroup WGPU_NULLABLE group, size_t dynamicOffsetCount,
                                                    uint32_t const* WGPU_NULLABLE dynamicOffsets);
/* Counts workgroups and not invocations: with @workgroup_size(64), covering 1000 items takes (1000
   + 63) / 64 = 16 groups, and the shader must ignore the last 24 invocations. A count of 0 does
   nothing. */
WGPU_EXPORT void wgpuComputePassEncoderDispatchWorkgroups(WGPUComputePassEncoder computePassEncoder,
                                                          uint32_t workgroupCountX, uint32_t workgroupCountY,
                                                          uint32_t workgroupCountZ);
/* Reads three 32-bit counts, 12 bytes, from an Indirect buffer at an offset that is a multiple of
   4. */
WGPU_EXPORT void wgpuComputePassEncoderDispatchWorkgroupsIndirect(WGPUComputePassEncoder computePassEncoder,
                                                                  WGPUBuffer indirectBuffer, uint64_t indirectOffset);
WGPU_EXPORT void wgpuComputePassEncoderPushDebugGroup(WGPUComputePassEncoder computePassEncoder,
                                                      WGPUStringView groupLabel);
WGPU_EXPORT void wgpuComputePassEncoderPopDebugGroup(WGPUComputePassEncoder computePassEncoder);
WGPU_EXPORT void wgpuComputePassEncoderInsertDebugMarker(WGPUComputePassEncoder computePassEncoder,
                                                         WGPUStringView markerLabel);
/* Ends the pass and unlocks the command encoder, for instance to copy results into a buffer that
   can be mapped. */
WGPU_EXPORT void wgpuComputePassEncoderEnd(WGPUComputePassEncoder computePassEncoder);
WGPU_EXPORT void wgpuComputePassEncoderAddRef(WGPUComputePassEncoder computePassEncoder);
WGPU_EXPORT void wgpuComputePassEncoderRelease(WGPUComputePassEncoder computePassEncoder);

/* --- Surface ----------------------------------------------------------------------------------------- */
WGPU_EXPORT WGPUStatus wgpuSurfaceGetCapabilities(WGPUSurface surface, WGPUAdapter adapter,
                                                  WGPUSurfaceCapabilities* capabilities);
/* Sets the device, format and size of the textures to come. It must precede the first
   wgpuSurfaceGetCurrentTexture and be repeated after a resize. A texture still held from the
   previous configuration must not be used any more. */
WGPU_EXPORT void wgpuSurfaceConfigure(WGPUSurface surface, WGPUSurfaceConfiguration const* config);
/* Returns nothing, so the outcome is in the status member. The order for a frame is: get the
   texture, render into a view of it, submit, present, release. */
WGPU_EXPORT void wgpuSurfaceGetCurrentTexture(WGPUSurface surface, WGPUSurfaceTexture* surfaceTexture);
/* Returns nothing in this library (the standard's later form returns a WGPUStatus). */
WGPU_EXPORT void wgpuSurfacePresent(WGPUSurface surface);
/* Undoes the configuration; no texture can be obtained until the surface is configured again. */
WGPU_EXPORT void wgpuSurfaceUnconfigure(WGPUSurface surface);
WGPU_EXPORT void wgpuSurfaceAddRef(WGPUSurface surface);
WGPU_EXPORT void wgpuSurfaceRelease(WGPUSurface surface);

/* Frees the three arrays. Choose the format, present mode and alpha mode, or copy the lists,
   before calling it. */
WGPU_EXPORT void wgpuSurfaceCapabilitiesFreeMembers(WGPUSurfaceCapabilities surfaceCapabilities);

/* ======================================================================================================
 * Layout checks (x86-64 / LP64): each size is the library's; a mismatch means a field was added,
 * dropped or reordered here.
 * ==================================================================================================== */

#if UINTPTR_MAX == UINT64_MAX
#ifdef __cplusplus
#define WGPU_LAYOUT_CHECK(condition, what) static_assert(condition, what)
#else
/* C11 spells the keyword differently from C++, hence the two definitions. Either way a failed
   check stops the build and costs nothing at run time. */
#define WGPU_LAYOUT_CHECK(condition, what) _Static_assert(condition, what)
#endif
/* The type's name is made into a string by #type, so a failing check names the struct in the error
   message. */
#define WGPU_CHECK_SIZE(type, size) WGPU_LAYOUT_CHECK(sizeof(type) == (size), "layout of " #type)
/* Catches what a size check cannot: swapping two fields of equal size leaves sizeof unchanged but
   moves their offsets. */
#define WGPU_CHECK_OFFSET(type, field, offset) \
  WGPU_LAYOUT_CHECK(offsetof(type, field) == (offset), "offset of " #type "." #field)

/* Confirms that the Force32 entries have their effect and enums take 4 bytes, on which the struct
   sizes below depend. */
WGPU_CHECK_SIZE(WGPUSType, 4);
WGPU_CHECK_SIZE(WGPUTextureFormat, 4);
WGPU_CHECK_SIZE(WGPUBufferUsage, 8);
WGPU_CHECK_SIZE(WGPUStringView, 16);
/* An 8-byte pointer and a 4-byte tag, padded to 16, so the member after a chain header starts at
   offset 16. */
WGPU_CHECK_SIZE(WGPUChainedStruct, 16);
WGPU_CHECK_SIZE(WGPUFuture, 8);
WGPU_CHECK_SIZE(WGPUFutureWaitInfo, 16);
/* 8 for the chain pointer, 4 for the mode plus 4 of padding, and three 8-byte pointers make 40. */
WGPU_CHECK_SIZE(WGPURequestAdapterCallbackInfo, 40);
WGPU_CHECK_SIZE(WGPUUncapturedErrorCallbackInfo, 32);
WGPU_CHECK_SIZE(WGPUInstanceCapabilities, 24);
WGPU_CHECK_SIZE(WGPUInstanceDescriptor, 32);
WGPU_CHECK_SIZE(WGPURequestAdapterOptions, 32);
/* 8 for the chain, four string views of 16 and six 4-byte fields: 8 + 64 + 24 = 96. */
WGPU_CHECK_SIZE(WGPUAdapterInfo, 96);
WGPU_CHECK_SIZE(WGPULimits, 152);
/* Checks the last field, so a 32-bit limit inserted or dropped anywhere before it is noticed, even
   where padding would absorb the change in size. */
WGPU_CHECK_OFFSET(WGPULimits, maxImmediateSize, 148);
WGPU_CHECK_OFFSET(WGPULimits, maxUniformBufferBindingSize, 64);
WGPU_CHECK_OFFSET(WGPULimits, maxBufferSize, 96);
WGPU_CHECK_SIZE(WGPUDeviceDescriptor, 144);
/* The sum of what comes before: chain 8, label 16, feature count 8, two pointers 16 and the queue
   descriptor 24, together 72. Adding the lost callback's 40 and the error callback's 32 gives the
   144 above. */
WGPU_CHECK_OFFSET(WGPUDeviceDescriptor, deviceLostCallbackInfo, 72);
WGPU_CHECK_SIZE(WGPUDawnCacheDeviceDescriptor, 56);
/* The 16-byte header and the 16-byte key come first. A wrong offset here would make the library
   call a pointer that is not the load function. */
WGPU_CHECK_OFFSET(WGPUDawnCacheDeviceDescriptor, loadDataFunction, 32);
WGPU_CHECK_SIZE(WGPUBufferDescriptor, 48);
WGPU_CHECK_SIZE(WGPUTextureDescriptor, 80);
/* The usage ends at 32, the dimension at 36 and the 12-byte extent at 48. The extent has 4-byte
   alignment, so no gap appears before the format. */
WGPU_CHECK_OFFSET(WGPUTextureDescriptor, format, 48);
WGPU_CHECK_SIZE(WGPUTextureViewDescriptor, 64);
WGPU_CHECK_SIZE(WGPUSamplerDescriptor, 64);
WGPU_CHECK_SIZE(WGPUShaderSourceWGSL, 32);
WGPU_CHECK_SIZE(WGPUCompilationMessage, 64);
WGPU_CHECK_OFFSET(WGPUCompilationMessage, type, 24);
WGPU_CHECK_SIZE(WGPUCompilationInfo, 24);
WGPU_CHECK_SIZE(WGPUCompilationInfoCallbackInfo, 40);
WGPU_CHECK_SIZE(WGPUBindGroupLayoutEntry, 120);
WGPU_CHECK_OFFSET(WGPUBindGroupLayoutEntry, buffer, 32);
/* Follows from the members in front: buffer from 32 to 56, sampler to 72, texture to 96 with 4
   bytes of tail padding. The storage member adds 24 for the total of 120. */
WGPU_CHECK_OFFSET(WGPUBindGroupLayoutEntry, storageTexture, 96);
WGPU_CHECK_SIZE(WGPUBindGroupEntry, 56);
WGPU_CHECK_SIZE(WGPUBindGroupDescriptor, 48);
WGPU_CHECK_SIZE(WGPUPipelineLayoutDescriptor, 48);
WGPU_CHECK_SIZE(WGPUVertexAttribute, 32);
WGPU_CHECK_SIZE(WGPUVertexBufferLayout, 40);
WGPU_CHECK_SIZE(WGPUVertexState, 64);
WGPU_CHECK_SIZE(WGPUPrimitiveState, 32);
WGPU_CHECK_SIZE(WGPUDepthStencilState, 72);
WGPU_CHECK_SIZE(WGPUColorTargetState, 32);
WGPU_CHECK_SIZE(WGPUFragmentState, 64);
/* 32 bytes up to the vertex state, then 64 for it, 32 for the primitive state, 8 for a pointer, 24
   for multisampling and 8 for the fragment pointer: 168. A change in an embedded state shows up
   here as well. */
WGPU_CHECK_SIZE(WGPURenderPipelineDescriptor, 168);
WGPU_CHECK_SIZE(WGPUComputePipelineDescriptor, 80);
WGPU_CHECK_SIZE(WGPURenderPassColorAttachment, 72);
/* The 4 bytes of depthSlice are followed by 4 of padding, which puts resolveTarget at 24, the two
   operations at 32 and 36 and the colour at 40. */
WGPU_CHECK_OFFSET(WGPURenderPassColorAttachment, clearValue, 40);
WGPU_CHECK_SIZE(WGPURenderPassDepthStencilAttachment, 48);
WGPU_CHECK_SIZE(WGPURenderPassDescriptor, 64);
WGPU_CHECK_SIZE(WGPUTexelCopyBufferInfo, 24);
WGPU_CHECK_SIZE(WGPUTexelCopyTextureInfo, 32);
WGPU_CHECK_SIZE(WGPUPassTimestampWrites, 24);
WGPU_CHECK_SIZE(WGPUComputePassDescriptor, 32);
WGPU_CHECK_SIZE(WGPUQueryType, 4);
WGPU_CHECK_SIZE(WGPUQuerySetDescriptor, 32);
WGPU_CHECK_OFFSET(WGPUQuerySetDescriptor, count, 28);
WGPU_CHECK_SIZE(WGPURenderBundleEncoderDescriptor, 56);
WGPU_CHECK_OFFSET(WGPURenderBundleEncoderDescriptor, depthStencilFormat, 40);
/* The last field, ending the struct at 56 with no tail padding. */
WGPU_CHECK_OFFSET(WGPURenderBundleEncoderDescriptor, stencilReadOnly, 52);
WGPU_CHECK_SIZE(WGPURenderBundleDescriptor, 24);
WGPU_CHECK_SIZE(WGPUSurfaceSourceXlibWindow, 32);
WGPU_CHECK_SIZE(WGPUSurfaceCapabilities, 64);
WGPU_CHECK_SIZE(WGPUSurfaceConfiguration, 64);
/* Two pointers and a 4-byte status, padded from 20 to 24. The library writes through the caller's
   pointer here, so a declaration that is too small would let it overwrite neighbouring memory. */
WGPU_CHECK_SIZE(WGPUSurfaceTexture, 24);

#undef WGPU_CHECK_OFFSET
#undef WGPU_CHECK_SIZE
#undef WGPU_LAYOUT_CHECK
#endif /* UINTPTR_MAX == UINT64_MAX */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* MORVA_PLATFORM_WEBGPU_WEBGPU_H_ */
